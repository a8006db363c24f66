#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jade {

// The hub between the screens and whoever plays sounds. Screens raise events; listeners
// subscribe. Raising with no listener does nothing.
class EventManager {
 public:
  // A callable bound to its receiver. Two handlers are equal when they call the same function on
  // the same receiver, which is what unsubscribing matches on.
  template <typename Arg, typename Tag>
  class Handler {
   public:
    // A member function on an object: Handler::Bind<&SoundManager::OnSound>(this).
    template <auto Method, typename Receiver>
    static Handler Bind(Receiver* receiver) {
      Handler h;
      h.receiver_ = receiver;
      h.id_ = &Id<Method>::tag;
      h.thunk_ = [](void* r, Arg arg) { (static_cast<Receiver*>(r)->*Method)(arg); };
      return h;
    }
    // A free function.
    template <void (*Function)(Arg)>
    static Handler Bind() {
      Handler h;
      h.id_ = &Id<Function>::tag;
      h.thunk_ = [](void*, Arg arg) { Function(arg); };
      return h;
    }
    // A callable object (a lambda kept alive by the caller); its address is its identity.
    template <typename Callable>
    static Handler Of(Callable* callable) {
      Handler h;
      h.receiver_ = callable;
      h.id_ = &TypeId<Callable>::tag;
      h.thunk_ = [](void* c, Arg arg) { (*static_cast<Callable*>(c))(arg); };
      return h;
    }

    void operator()(Arg arg) const { thunk_(receiver_, arg); }
    friend bool operator==(const Handler& a, const Handler& b) {
      return a.receiver_ == b.receiver_ && a.id_ == b.id_;
    }

   private:
    Handler() = default;  // only the binders make handlers, so none is ever empty

    // One writable byte per bound function: unlike function addresses, distinct variables are
    // never folded together by the linker, so identity survives identical code folding.
    template <auto>
    struct Id {
      static inline char tag;
    };
    template <typename>
    struct TypeId {
      static inline char tag;
    };

    void* receiver_ = nullptr;
    const void* id_ = nullptr;
    void (*thunk_)(void*, Arg) = nullptr;
  };

  // An ordered handler list that is never changed in place: each change swaps in a new list, so
  // a raise under way keeps calling the list it started with, and handlers may (un)subscribe
  // while being called.
  template <typename H>
  class Event {
   public:
    void Subscribe(H handler) {
      auto next = list_ ? std::make_shared<std::vector<H>>(*list_)
                        : std::make_shared<std::vector<H>>();
      next->push_back(handler);
      list_ = std::move(next);
    }
    // Removes the most recently added equal handler; nothing when there is none.
    void Unsubscribe(const H& handler) {
      if (!list_) return;
      auto found = std::find(list_->rbegin(), list_->rend(), handler);
      if (found == list_->rend()) return;
      auto next = std::make_shared<std::vector<H>>(*list_);
      next->erase(next->begin() + (std::distance(found, list_->rend()) - 1));
      list_ = std::move(next);
    }
    Event& operator+=(H handler) {
      Subscribe(handler);
      return *this;
    }
    Event& operator-=(const H& handler) {
      Unsubscribe(handler);
      return *this;
    }
    std::size_t Count() const { return list_ ? list_->size() : 0; }
    void Clear() { list_.reset(); }

    template <typename A>
    void Raise(const A& arg) const {
      std::shared_ptr<const std::vector<H>> current = list_;
      if (!current) return;
      for (const H& handler : *current) handler(arg);
    }

   private:
    std::shared_ptr<const std::vector<H>> list_;
  };

  struct SoundTag;
  struct SoundVolumeTag;
  struct MusicVolumeTag;
  using SoundEvent = Handler<const std::string&, SoundTag>;
  using SoundVolumeEvent = Handler<float, SoundVolumeTag>;
  using MusicVolumeEvent = Handler<float, MusicVolumeTag>;

  static inline Event<SoundEvent> OnSoundEvent;
  static inline Event<SoundVolumeEvent> OnSoundVolumeEvent;
  static inline Event<MusicVolumeEvent> OnMusicVolumeEvent;

  // Arguments pass through unchanged: names are not checked, volumes not clamped.
  static void Sound(const std::string& name);
  static void SoundVolume(float volume);
  static void MusicVolume(float volume);

  // Drops every listener (tests).
  static void Reset();
};

}  // namespace jade
