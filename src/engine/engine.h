#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backend.h"
#include "engine/draw_list.h"
#include "engine/input.h"
#include "engine/node.h"

namespace jade {

class Camera;

// The small engine: scene graph roots, component lifecycle, frame loop, scenes and templates.
// One engine exists at a time; Engine::Current() reaches it.
class Engine {
 public:
  // Takes the backend's screen at once, so a scene built before the first frame lays out against
  // the real window.
  explicit Engine(Backend* backend = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine& Current();
  static bool Exists();

  // Screen size in pixels (the window's drawable size, as the backend tells it).
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetScreenSize(int w, int h);
  // Window coordinates per screen pixel (the window's size over its drawable size): (1, 1) unless
  // the drawable is denser than the window's coordinates, as in a browser at a device pixel ratio
  // above 1 (window coordinates are then CSS pixels). Input arrives in window coordinates.
  Vec2 windowScale() const { return windowScale_; }

  // Nodes.
  NodePtr CreateNode(std::string name, Node* parent = nullptr);
  const std::vector<NodePtr>& roots() const { return roots_; }
  // First node with the name (depth first over the roots), active or not.
  Node* Find(std::string_view name) const;
  std::vector<Node*> FindAllWithTag(std::string_view tag) const;

  // Scenes: a builder makes the scene's nodes. LoadScene asks for a load at the end of the frame;
  // every node not marked to survive is destroyed first.
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  void LoadScene(std::string name);
  void LoadSceneNow(std::string name);
  const std::string& activeScene() const { return activeScene_; }
  // The assets a scene is built from (resource paths, see Resources::Fetch) and those it will
  // likely want soon. A requested load waits, frame after frame, until each needed one is in or
  // could not be fetched; the soon ones are asked for in the background as it is requested. With
  // every asset at hand (the desktop) nothing ever waits.
  struct SceneAssets {
    std::vector<std::string> needed;
    std::vector<std::string> soon;
  };
  using SceneAssetsOf = std::function<SceneAssets(std::string_view scene)>;
  void SetSceneAssets(SceneAssetsOf assets) { sceneAssets_ = std::move(assets); }
  // Asks for the scene's assets; true once none is still on its way.
  bool SceneAssetsReady(std::string_view scene);
  const std::string& pendingScene() const { return pendingScene_; }
  int sceneLoads() const { return sceneLoads_; }

  // Node templates by resource path ("Templates/Tile").
  using TemplateBuilder = std::function<NodePtr(Engine&)>;
  void RegisterTemplate(std::string path, TemplateBuilder builder);
  bool HasTemplate(std::string_view path) const;
  // A fresh instance at a world position, as a root node (callers re-parent it).
  NodePtr Instantiate(std::string_view path, Vec3 position = {}, float rotation = 0);

  // The main camera: the first enabled camera found, preferring one tagged "MainCamera".
  Camera* mainCamera() const;

  // UI selection (the currently selected element), set by the UI pass.
  Node* selected() const { return selected_.lock().get(); }
  void SetSelected(Node* n);

  // One frame: input, UI pass, starts, frame steps, timed tasks, draw, end-of-frame tasks,
  // deferred destroys, scene load. `deltaSeconds` is unscaled real time.
  void Frame(float deltaSeconds);
  long frameCount() const;
  // The game time before which no frame can change anything unless input arrives: every
  // component and every task waits for a known time or for input. At most the current time
  // when the next frame is needed.
  double QuietUntil() const;
  // What `node` would draw once shown is handed to the backend to be made ready (Backend::Prepare)
  // after the first frame from which the engine goes to rest: showing it then reads and renders
  // nothing on the way to the frame that answers the key. The last call's nodes replace the
  // earlier ones'.
  void PrepareAtRest(std::vector<Node*> nodes);
  // What the last draw phase drew (kept until the next one).
  const DrawList& drawList() const { return drawList_; }

  // Engine-internal, used by Node.
  void RegisterComponent(Component* c);
  void UnregisterComponent(Component* c);
  void QueueDestroy(NodePtr n);
  void AddRoot(NodePtr n);
  void RemoveRoot(Node* n);
  bool inFrame() const { return inFrame_; }

 private:
  void Draw();
  // The backend's screen size, window scale and press target size; `always` sets the size even
  // when it did not change.
  void TakeScreen(bool always);
  void RunDestroys();
  void DoLoadScene(const std::string& name);
  void DestroyAll(bool keepSurvivors);
  void EraseGone();  // the lists' entries of destroyed components, and of started ones

  Backend* backend_;
  int screenWidth_ = 1280;
  int screenHeight_ = 800;
  Vec2 windowScale_{1, 1};
  std::vector<NodePtr> roots_;
  std::vector<Component*> components_;
  // Subsets of components_, in its order, so that a frame of a still screen does not visit
  // every tile's renderer and collider: those not started yet, those that take frame steps
  // (WantsUpdate, asked once when added) and the cameras. Entries of destroyed ones are null
  // until the end of the frame.
  std::vector<Component*> unstarted_;
  std::vector<Component*> updating_;
  std::vector<Component*> cameras_;
  std::vector<NodePtr> destroyQueue_;
  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::map<std::string, TemplateBuilder, std::less<>> templates_;
  std::string activeScene_;
  std::string pendingScene_;
  SceneAssetsOf sceneAssets_;
  std::string waitingLogged_;  // the scene whose wait for its assets the log has told of
  int sceneLoads_ = 0;
  NodeWeak selected_;
  DrawList drawList_;
  std::vector<NodeWeak> toPrepare_;
  bool inFrame_ = false;
};

}  // namespace jade
