/*
 * Subscribes handlers to the static events of EventManager, raises them, and compares the calls
 * made with an expected list. Tests built on Listener let several receivers write to one journal,
 * so a single vector comparison checks who ran, in what order and with which argument. The event
 * lists outlive a test, so the fixture resets them before and after each one.
 */
#include "audio/event_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jade {
namespace {

using Sound = EventManager::SoundEvent;
using SoundVolume = EventManager::SoundVolumeEvent;
using MusicVolume = EventManager::MusicVolumeEvent;

// Writes "<name>:<what>" to a shared journal on every call.
struct Listener {
  std::string name;
  // Not owned: points to the fixture's journal_, shared by all three listeners.
  std::vector<std::string>* journal;
  void OnSound(const std::string& sound) { journal->push_back(name + ":" + sound); }
  void OnOther(const std::string& sound) { journal->push_back(name + ":other " + sound); }
  // std::to_string prints six decimals, so -0.5f from b is written as "b:sv -0.500000".
  void OnSoundVolume(float v) { journal->push_back(name + ":sv " + std::to_string(v)); }
  void OnMusicVolume(float v) { journal->push_back(name + ":mv " + std::to_string(v)); }
  // Builds a new handler on each call, so a later -= never gets the object that += was given and
  // has to match by receiver and function.
  Sound SoundHandler() { return Sound::Bind<&Listener::OnSound>(this); }
};

class EventManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { EventManager::Reset(); }
  // Runs before the fixture's members are destroyed, so no event is left with a handler bound to a
  // dead listener.
  void TearDown() override { EventManager::Reset(); }
  std::vector<std::string> journal_;
  Listener a_{"a", &journal_};
  Listener b_{"b", &journal_};
  Listener c_{"c", &journal_};
};

TEST_F(EventManagerTest, RaisingWithoutListenersDoesNothing) {
  EventManager::Sound("tap");
  EventManager::SoundVolume(1.0f);
  EventManager::MusicVolume(0.7f);
  EXPECT_EQ(EventManager::OnSoundEvent.Count(), 0u);
}

TEST_F(EventManagerTest, CallsEveryHandlerInOrderWithTheArgumentUnchanged) {
  EventManager::OnSoundEvent += a_.SoundHandler();
  EventManager::OnSoundEvent += b_.SoundHandler();
  // b takes the sound volume and a the music volume, so a raise that went to the wrong event would
  // show up in the journal.
  EventManager::OnSoundVolumeEvent += SoundVolume::Bind<&Listener::OnSoundVolume>(&b_);
  EventManager::OnMusicVolumeEvent += MusicVolume::Bind<&Listener::OnMusicVolume>(&a_);

  EventManager::Sound("shuh");
  EventManager::Sound("");  // names are not checked
  EventManager::SoundVolume(-0.5f);  // nor volumes clamped
  EventManager::MusicVolume(7.0f);
  EXPECT_EQ(journal_, (std::vector<std::string>{"a:shuh", "b:shuh", "a:", "b:", "b:sv -0.500000",
                                                "a:mv 7.000000"}));
}

TEST_F(EventManagerTest, UnsubscribeMatchesReceiverAndFunction) {
  EventManager::OnSoundEvent += a_.SoundHandler();
  EventManager::OnSoundEvent += b_.SoundHandler();
  // Never subscribed: same function on another receiver, another function on the same one.
  EventManager::OnSoundEvent -= c_.SoundHandler();
  EventManager::OnSoundEvent -= Sound::Bind<&Listener::OnOther>(&a_);
  // Nothing was subscribed to this event, so removing from an empty list must do nothing.
  EventManager::OnMusicVolumeEvent -= MusicVolume::Bind<&Listener::OnMusicVolume>(&a_);
  EXPECT_EQ(EventManager::OnSoundEvent.Count(), 2u);
  EventManager::Sound("box");
  EXPECT_EQ(journal_, (std::vector<std::string>{"a:box", "b:box"}));
}

TEST_F(EventManagerTest, TwiceSubscribedOnceRemovedIsCalledOnce) {
  // a, b, a: removing a takes the latest occurrence, so a still runs before b.
  EventManager::OnSoundEvent += a_.SoundHandler();
  EventManager::OnSoundEvent += b_.SoundHandler();
  EventManager::OnSoundEvent += a_.SoundHandler();
  EventManager::Sound("x");
  EventManager::OnSoundEvent -= a_.SoundHandler();
  EventManager::Sound("y");
  // Takes the last a away. The removal after it finds no match and must leave b alone, so "z"
  // gives just "b:z".
  EventManager::OnSoundEvent -= a_.SoundHandler();
  EventManager::OnSoundEvent -= a_.SoundHandler();
  EventManager::Sound("z");
  EXPECT_EQ(journal_, (std::vector<std::string>{"a:x", "b:x", "a:x", "a:y", "b:y", "b:z"}));
}

// A raise goes through the handlers subscribed when it began. In raise "1", first removes second,
// which still runs, and adds late, which does not. Raise "2" then finds third and late, in that
// order.
TEST_F(EventManagerTest, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
  std::vector<std::string> calls;
  // The first handler removes itself and the next one, and adds a new one.
  auto late = [&](const std::string& s) { calls.push_back("late:" + s); };
  auto second = [&](const std::string& s) { calls.push_back("second:" + s); };
  auto third = [&](const std::string& s) { calls.push_back("third:" + s); };
  // Declared apart from its assignment, because the lambda needs the address of first to
  // unsubscribe itself.
  std::function<void(const std::string&)> first;
  first = [&](const std::string& s) {
    calls.push_back("first:" + s);
    EventManager::OnSoundEvent -= Sound::Of(&first);
    EventManager::OnSoundEvent -= Sound::Of(&second);
    EventManager::OnSoundEvent += Sound::Of(&late);
  };
  // The address of the callable is what identifies it for -=, so the handler built inside first
  // matches this one.
  EventManager::OnSoundEvent += Sound::Of(&first);
  EventManager::OnSoundEvent += Sound::Of(&second);
  EventManager::OnSoundEvent += Sound::Of(&third);

  EventManager::Sound("1");
  EventManager::Sound("2");
  EXPECT_EQ(calls, (std::vector<std::string>{"first:1", "second:1", "third:1", "third:2",
                                             "late:2"}));
}

void FreeHandler(float v) { ::testing::Test::RecordProperty("free", std::to_string(v)); }
// A free function has no receiver to keep its count in, so the count is a global and the test must
// zero it first.
int freeCalls = 0;
void CountingHandler(float) { ++freeCalls; }

TEST_F(EventManagerTest, FreeFunctionsHaveIdentityToo) {
  freeCalls = 0;
  EventManager::OnSoundVolumeEvent += SoundVolume::Bind<&CountingHandler>();
  // With no receiver on either side, only the function tells the two apart. If this removed
  // CountingHandler, the count below would stay 0.
  EventManager::OnSoundVolumeEvent -= SoundVolume::Bind<&FreeHandler>();
  EventManager::SoundVolume(1.0f);
  EXPECT_EQ(freeCalls, 1);
  EventManager::OnSoundVolumeEvent -= SoundVolume::Bind<&CountingHandler>();
  EventManager::SoundVolume(1.0f);
  EXPECT_EQ(freeCalls, 1);
  // The three events are separate lists.
  EventManager::OnMusicVolumeEvent += MusicVolume::Bind<&CountingHandler>();
  EventManager::SoundVolume(1.0f);
  EXPECT_EQ(freeCalls, 1);
  EventManager::MusicVolume(1.0f);
  EXPECT_EQ(freeCalls, 2);
}

}  // namespace
}  // namespace jade
