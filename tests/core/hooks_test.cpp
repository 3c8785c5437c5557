// Hook order and activation rules of components.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"

namespace sl {
namespace {

using Journal = std::vector<std::string>;

// Writes every hook it receives into a shared journal, tagged with its label.
class Recorder : public Component {
 public:
  Recorder(Journal& j, std::string label) : journal(j), name(std::move(label)) {}
  Journal& journal;
  std::string name;
  void Awake() override { journal.push_back(name + ".Awake"); }
  void OnEnable() override { journal.push_back(name + ".OnEnable"); }
  void Start() override { journal.push_back(name + ".Start"); }
  void FixedUpdate() override { journal.push_back(name + ".FixedUpdate"); }
  void Update() override { journal.push_back(name + ".Update"); }
  void LateUpdate() override { journal.push_back(name + ".LateUpdate"); }
  void OnDisable() override { journal.push_back(name + ".OnDisable"); }
  void OnDestroy() override { journal.push_back(name + ".OnDestroy"); }
};

// Runs a callback from one hook, to poke the world while the engine iterates.
class Poker : public Component {
 public:
  std::function<void()> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate();
  }
};

TEST(Hooks, FirstFrameRunsStartThenFixedThenUpdateThenLate) {
  HeadlessRuntime run(0.02f);  // exactly one physics step per frame
  Journal j;
  GameObject* o = run.GetEngine().CreateObject("o");
  o->AddComponent<Recorder>(j, "r");
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable"}));
  run.RunFrames(2);
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate",
                        "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST(Hooks, BuildScopeDefersAwakeUntilFieldsAreSet) {
  Engine e;
  Journal j;
  int seenAtAwake = -1;
  class Field : public Component {
   public:
    int value = 0;
    int* seen = nullptr;
    void Awake() override { *seen = value; }
  };
  e.Instantiate([&](Engine& eng) {
    GameObject* o = eng.CreateObject("t");
    auto* f = o->AddComponent<Field>();
    f->seen = &seenAtAwake;
    f->value = 7;  // authored after AddComponent, as a template does
    return o;
  });
  EXPECT_EQ(seenAtAwake, 7);
}

TEST(Hooks, ActivationFollowsTheHierarchy) {
  Engine e;
  Journal j;
  GameObject* parent = e.CreateObject("parent");
  GameObject* child = e.CreateObject("child", parent);
  child->AddComponent<Recorder>(j, "c");
  j.clear();

  parent->SetActive(false);
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_EQ(j, (Journal{"c.OnDisable"}));

  child->SetActive(false);  // already inactive in the hierarchy: no second OnDisable
  parent->SetActive(true);
  EXPECT_EQ(j, (Journal{"c.OnDisable"}));
  child->SetActive(true);
  EXPECT_EQ(j, (Journal{"c.OnDisable", "c.OnEnable"}));
}

TEST(Hooks, InactiveObjectIsAwokenOnFirstActivationAndDisabledComponentGetsNoUpdate) {
  HeadlessRuntime run;
  Journal j;
  GameObject* o = run.GetEngine().CreateObject("o");
  o->SetActive(false);
  auto* r = o->AddComponent<Recorder>(j, "r");
  run.RunFrames(1);
  EXPECT_TRUE(j.empty());

  r->SetEnabled(false);
  o->SetActive(true);
  run.RunFrames(1);
  EXPECT_EQ(j, (Journal{"r.Awake"}));  // awake even when disabled, but no Start or Update

  r->SetEnabled(true);
  run.RunFrames(1);
  ASSERT_GE(j.size(), 4u);
  EXPECT_EQ(j[1], "r.OnEnable");
  EXPECT_EQ(j[2], "r.Start");
}

TEST(Hooks, DestroyDuringUpdateIsDeferredToTheEndOfTheFrame) {
  HeadlessRuntime run;
  Journal j;
  Engine& e = run.GetEngine();
  GameObject* victim = e.CreateObject("victim");
  GameObject* child = e.CreateObject("child", victim);
  child->AddComponent<Recorder>(j, "child");
  Ref<GameObject> weak = victim;
  Ref<GameObject> weakChild = child;
  auto* poker = e.CreateObject("poker")->AddComponent<Poker>();
  poker->onUpdate = [&] {
    if (!weak) return;
    e.Destroy(weak.Get());
    EXPECT_TRUE(weak) << "still there until the frame ends";
    EXPECT_TRUE(weak->IsDestroyPending());
  };
  run.RunFrames(1);
  EXPECT_FALSE(weak);
  EXPECT_FALSE(weakChild);
  EXPECT_EQ(j.back(), "child.OnDestroy");
  EXPECT_EQ(e.Find("victim"), nullptr);
  run.RunFrames(2);  // nothing dangles
}

TEST(Hooks, EnableDisableAndCreateDuringIterationAreSafe) {
  HeadlessRuntime run;
  Journal j;
  Engine& e = run.GetEngine();
  auto* a = e.CreateObject("a")->AddComponent<Poker>();
  GameObject* b = e.CreateObject("b");
  b->AddComponent<Recorder>(j, "b");
  int spawned = 0;
  a->onUpdate = [&] {
    b->SetActive(!b->ActiveSelf());  // b flips every frame while the list is walked
    e.CreateObject("spawn" + std::to_string(spawned++))->AddComponent<Recorder>(j, "s");
  };
  run.RunFrames(4);
  EXPECT_EQ(spawned, 4);
  // b ran Update only on the frames it was active when its turn came.
  int bUpdates = 0;
  for (auto& s : j) bUpdates += s == "b.Update";
  EXPECT_EQ(bUpdates, 2);
  // Each spawned recorder starts on the frame after its creation.
  int starts = 0;
  for (auto& s : j) starts += s == "s.Start";
  EXPECT_EQ(starts, 3);
}

TEST(Hooks, DestroyedComponentReadsMissingAndItsObjectLivesOn) {
  HeadlessRuntime run;
  Journal j;
  GameObject* o = run.GetEngine().CreateObject("o");
  auto* r = o->AddComponent<Recorder>(j, "r");
  Ref<Recorder> ref = r;
  run.GetEngine().Destroy(r);
  run.RunFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(run.GetEngine().Find("o"), o);
}

class Base : public Component {};
class Derived : public Base {};

TEST(Hooks, GetComponentFollowsAddsAndDestroysAfterEarlierLookups) {
  HeadlessRuntime run;
  Engine& e = run.GetEngine();
  GameObject* o = e.CreateObject("o");
  EXPECT_EQ(o->GetComponent<Base>(), nullptr);  // a remembered "none"
  EXPECT_TRUE(o->GetComponents<Base>().empty());
  auto* first = o->AddComponent<Derived>();
  EXPECT_EQ(o->GetComponent<Base>(), first) << "found through its base after a miss";
  EXPECT_EQ(o->GetComponent<Derived>(), first);
  auto* second = o->AddComponent<Base>();
  EXPECT_EQ(o->GetComponent<Base>(), first) << "still the first in order";
  EXPECT_EQ(o->GetComponents<Base>(), (std::vector<Base*>{first, second}));
  e.Destroy(first);
  EXPECT_EQ(o->GetComponent<Base>(), second) << "destroy-pending at once";
  EXPECT_EQ(o->GetComponent<Derived>(), nullptr);
  run.RunFrames(1);
  EXPECT_EQ(o->GetComponent<Base>(), second);
  EXPECT_EQ(e.FindObjectsOfType<Base>(), (std::vector<Base*>{second}));
}

template <int N>
class Kind : public Component {};

TEST(Hooks, GetComponentAnswersEveryTypeAskedForAsTheListOfAskedTypesGrows) {
  // Twenty types asked for, in two rounds, with an add between: every answer (found or not) must
  // come back right, however full the remembered answers are.
  HeadlessRuntime run;
  GameObject* o = run.GetEngine().CreateObject("o");
  auto* k0 = o->AddComponent<Kind<0>>();
  auto* k7 = o->AddComponent<Kind<7>>();
  auto* k19 = o->AddComponent<Kind<19>>();
  const auto ask = [o] {
    return std::vector<const Component*>{
        o->GetComponent<Kind<0>>(),  o->GetComponent<Kind<1>>(),  o->GetComponent<Kind<2>>(),
        o->GetComponent<Kind<3>>(),  o->GetComponent<Kind<4>>(),  o->GetComponent<Kind<5>>(),
        o->GetComponent<Kind<6>>(),  o->GetComponent<Kind<7>>(),  o->GetComponent<Kind<8>>(),
        o->GetComponent<Kind<9>>(),  o->GetComponent<Kind<10>>(), o->GetComponent<Kind<11>>(),
        o->GetComponent<Kind<12>>(), o->GetComponent<Kind<13>>(), o->GetComponent<Kind<14>>(),
        o->GetComponent<Kind<15>>(), o->GetComponent<Kind<16>>(), o->GetComponent<Kind<17>>(),
        o->GetComponent<Kind<18>>(), o->GetComponent<Kind<19>>()};
  };
  std::vector<const Component*> expected(20, nullptr);
  expected[0] = k0;
  expected[7] = k7;
  expected[19] = k19;
  EXPECT_EQ(ask(), expected);
  EXPECT_EQ(ask(), expected) << "answered from what was remembered";
  auto* k12 = o->AddComponent<Kind<12>>();
  expected[12] = k12;
  EXPECT_EQ(ask(), expected) << "an add forgets the remembered misses";
  run.GetEngine().Destroy(k7);
  expected[7] = nullptr;
  EXPECT_EQ(ask(), expected);
}

TEST(Hooks, AHookSkippedOnceIsCalledAgainOnceItsComponentIsBackInTime) {
  // `early` comes before the poker in creation order, `late` after. Each frame the poker switches
  // them: one that comes back on before its turn in this frame's walk gets its Update now.
  HeadlessRuntime run;
  Journal j;
  Engine& e = run.GetEngine();
  auto* early = e.CreateObject("early")->AddComponent<Recorder>(j, "early");
  auto* poker = e.CreateObject("poker")->AddComponent<Poker>();
  auto* late = e.CreateObject("late")->AddComponent<Recorder>(j, "late");
  run.RunFrames(1);
  j.clear();
  int frame = 0;
  poker->onUpdate = [&] {
    ++frame;
    early->SetEnabled(frame % 2 == 0);
    late->SetEnabled(frame % 2 == 0);
  };
  run.RunFrames(4);
  auto count = [&](const std::string& what) { return std::count(j.begin(), j.end(), what); };
  // Frame 1: early has had its Update, late is off before its turn. Frame 2: early comes back
  // after its turn, late before its own. Frame 3 as 1 (early already done), frame 4 as 2.
  EXPECT_EQ(count("early.Update"), 2);      // frames 1 and 3
  EXPECT_EQ(count("late.Update"), 2);       // frames 2 and 4
  EXPECT_EQ(count("early.LateUpdate"), 2);  // frames 2 and 4
  EXPECT_EQ(count("late.LateUpdate"), 2);
}

// A recorder whose Update can rest and be woken from outside, as a component's own calls would.
class Rester : public Recorder {
 public:
  using Recorder::Recorder;
  bool restUntilWatched = false;
  bool restNow = false;
  void Update() override {
    Recorder::Update();
    if (!restNow) return;
    if (restUntilWatched)
      RestUntilWatched(Hook::Update);
    else
      Rest(Hook::Update);
  }
  void WakeUp() { Wake(Hook::Update); }
  bool Resting() const { return IsResting(Hook::Update); }
};

// The journal's entries of one hook, in the order they ran.
Journal Only(const Journal& j, const std::string& hook) {
  Journal out;
  for (const auto& s : j)
    if (s.size() > hook.size() && s.ends_with("." + hook)) out.push_back(s);
  return out;
}

TEST(Hooks, ARestingHookIsSkippedAndRunsAgainInItsPlaceOnceWoken) {
  // A waker made before the rester wakes it ahead of its turn: it runs that very frame. One made
  // after it wakes it past its turn: it runs from the next frame. Either way, between `first` and
  // `last`, and resting its Update leaves its LateUpdate alone.
  struct Case {
    const char* what;
    bool wakerFirst;
    bool restAndWakeInOneFrame;  // the hole it left that frame is filled again
    int framesUntilBack;
  };
  for (const Case& c : {Case{"woken ahead of its turn", true, false, 0}, Case{"woken past its turn", false, false, 1},
                        Case{"rests and is woken in one frame", false, true, 0}}) {
    SCOPED_TRACE(c.what);
    HeadlessRuntime run;
    Engine& e = run.GetEngine();
    Journal j;
    e.CreateObject("first")->AddComponent<Recorder>(j, "first");
    Poker* early = c.wakerFirst ? e.CreateObject("waker")->AddComponent<Poker>() : nullptr;
    auto* rester = e.CreateObject("rester")->AddComponent<Rester>(j, "rester");
    Poker* waker = c.wakerFirst ? early : e.CreateObject("waker")->AddComponent<Poker>();
    e.CreateObject("last")->AddComponent<Recorder>(j, "last");
    run.RunFrames(1);

    rester->restNow = true;
    bool wake = false;
    waker->onUpdate = [&] {
      if (wake || (c.restAndWakeInOneFrame && rester->Resting())) {
        rester->restNow = false;
        rester->WakeUp();
        wake = false;
      }
    };
    run.RunFrames(1);  // rests in its Update (and, in one case, is woken again after it)
    j.clear();
    if (!c.restAndWakeInOneFrame) {
      run.RunFrames(2);
      EXPECT_EQ(Only(j, "Update"), (Journal{"first.Update", "last.Update", "first.Update", "last.Update"}));
      EXPECT_EQ(Only(j, "LateUpdate"), (Journal{"first.LateUpdate", "rester.LateUpdate", "last.LateUpdate",
                                                "first.LateUpdate", "rester.LateUpdate", "last.LateUpdate"}));
      j.clear();
      wake = true;
    }
    Journal expected;
    for (int f = 0; f < c.framesUntilBack; ++f) expected.insert(expected.end(), {"first.Update", "last.Update"});
    for (int f = 0; f < 2; ++f) expected.insert(expected.end(), {"first.Update", "rester.Update", "last.Update"});
    run.RunFrames(c.framesUntilBack + 2);
    EXPECT_EQ(Only(j, "Update"), expected);
    EXPECT_FALSE(rester->Resting());
  }
}

TEST(Hooks, RestingOutlastsDisablingAndRestingUntilWatchedEndsWhenTheEngineIsWatched) {
  HeadlessRuntime run;
  Engine& e = run.GetEngine();
  Journal j;
  auto* watcher = e.CreateObject("watcher")->AddComponent<Poker>();
  auto* rester = e.CreateObject("rester")->AddComponent<Rester>(j, "rester");
  rester->restUntilWatched = true;
  rester->restNow = true;
  run.RunFrames(2);
  EXPECT_EQ(Only(j, "Update").size(), 2u) << "watched: the work is due, so it does not rest";
  EXPECT_FALSE(rester->Resting());

  e.SetWatched(false);
  run.RunFrames(1);
  EXPECT_TRUE(rester->Resting());
  rester->SetEnabled(false);
  rester->SetEnabled(true);
  rester->gameObject.SetActive(false);
  rester->gameObject.SetActive(true);
  j.clear();
  run.RunFrames(3);
  EXPECT_EQ(Only(j, "Update"), Journal{});
  EXPECT_EQ(Only(j, "LateUpdate").size(), 3u);

  // Watched from a hook ahead of its turn: back this very frame.
  rester->restNow = false;
  watcher->onUpdate = [&] { e.SetWatched(true); };
  run.RunFrames(1);
  EXPECT_EQ(Only(j, "Update"), Journal{"rester.Update"});
  EXPECT_FALSE(rester->Resting());

  // A plain rest is not ended by the engine becoming watched.
  watcher->onUpdate = nullptr;
  rester->restUntilWatched = false;
  rester->restNow = true;
  run.RunFrames(1);
  rester->restNow = false;
  e.SetWatched(false);
  e.SetWatched(true);
  j.clear();
  run.RunFrames(2);
  EXPECT_EQ(Only(j, "Update"), Journal{});
}

TEST(Hooks, FindAndTagsSeeOnlyActiveObjects) {
  Engine e;
  GameObject* a = e.CreateObject("car");
  a->tag = "Player";
  EXPECT_EQ(e.Find("car"), a);
  EXPECT_EQ(e.FindWithTag("Player"), a);
  a->SetActive(false);
  EXPECT_EQ(e.Find("car"), nullptr);
  EXPECT_EQ(e.FindIncludingInactive("car"), a);
  EXPECT_TRUE(e.FindObjectsWithTag("Player").empty());
}

TEST(Hooks, ApplicationQuitReachesEveryComponentOnce) {
  HeadlessRuntime run;
  int calls = 0;
  class Quitter : public Component {
   public:
    int* n = nullptr;
    void OnApplicationQuit() override { ++*n; }
  };
  run.GetEngine().CreateObject("q")->AddComponent<Quitter>()->n = &calls;
  run.Quit();
  run.Quit();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sl
