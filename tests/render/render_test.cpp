// Drawing a real frame: a small scene and interface go through the GPU and the pixels read
// back land where the scene says they should. Needs a display (CI runs it under Xvfb) or the
// offscreen GPU driver; skipped when neither can be had.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/presentation.h"
#include "platform/render/windowed_runtime.h"
#include "platform/ui/ui.h"
#include "support/temp_dir.h"

namespace sl {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb At(const PixelBuffer& p, int x, int y) {
  const auto c = p.At(x, y);
  return {c[0], c[1], c[2]};
}

// Everything here is drawn into one window, opened once for the whole program.
class Frame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowOptions o;
    o.title = "Shiftlight render test";
    o.allowOffscreen = true;
    o.vsync = false;
    std::string error;
    run_ = WindowedRuntime::Create(o, error).release();
    if (!run_) problem_ = new std::string(error);
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
    delete problem_;
    problem_ = nullptr;
  }

  void SetUp() override {
    if (!run_) GTEST_SKIP() << "no display: " << *problem_;
    engine().SetScreenSize(1024, 576);
  }
  void TearDown() override {
    if (!run_) return;
    for (GameObject* o : engine().Objects())
      if (!o->transform.Parent()) engine().Destroy(o);
    Draw();  // frees them at the end of this frame
  }

  static Engine& engine() { return run_->GetEngine(); }
  static Renderer& renderer() { return run_->GetRenderer(); }
  PixelBuffer Draw(int frames = 1) {
    run_->Run({frames, "", 1.0f / 60});
    return renderer().ReadPixels();
  }

  Camera* MakeCamera(Color background) {
    GameObject* o = engine().CreateObject("Camera");
    o->tag = "MainCamera";
    o->transform.SetPosition({0, 0, -5});
    auto* cam = o->AddComponent<Camera>();
    cam->fieldOfView = 60;
    cam->backgroundColor = background;
    return cam;
  }
  MeshRenderer* MakeMesh(MeshKind kind, Vector3 position, Vector3 scale, Color color) {
    GameObject* o = engine().CreateObject("Mesh");
    o->transform.SetPosition(position);
    o->transform.SetLocalScale(scale);
    auto* m = o->AddComponent<MeshRenderer>();
    m->mesh = kind;
    m->color = color;
    return m;
  }
  GameObject* MakeCanvas() {
    GameObject* o = engine().CreateObject("Canvas");
    o->AddComponent<Canvas>();
    return o;
  }
  template <class G>
  G* MakeGraphic(GameObject* canvas, Vector2 centre, Vector2 size) {
    GameObject* o = engine().CreateObject("Graphic", canvas);
    auto* r = o->AddComponent<UIRect>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->sizeDelta = size;
    r->SetAnchoredPosition(centre);
    return o->AddComponent<G>();
  }

  static WindowedRuntime* run_;
  static std::string* problem_;
};

WindowedRuntime* Frame::run_ = nullptr;
std::string* Frame::problem_ = nullptr;

const Color kNight{0.1f, 0.15f, 0.3f, 1};

TEST_F(Frame, MeshesOutOfViewAreNotDrawnAndALargeOneReachingInIs) {
  MakeCamera(kNight);                                                  // at z = -5 looking along +z
  MakeMesh(MeshKind::Box, {0, 0, 0}, {1, 1, 1}, Color::Red());         // ahead
  MakeMesh(MeshKind::Box, {0, 0, -20}, {1, 1, 1}, Color::Red());       // behind the camera
  MakeMesh(MeshKind::Sphere, {40, 0, 0}, {1, 1, 1}, Color::Red());     // far off to the side
  MakeMesh(MeshKind::Plane, {0, -1, -12}, {3, 1, 3}, Color::Green());  // mostly behind, reaching in
  const PixelBuffer p = Draw();
  EXPECT_EQ(renderer().LastFrame().meshes, 2);
  EXPECT_EQ(renderer().LastFrame().culledMeshes, 2);
  const auto centre = p.At(p.width / 2, p.height / 2);
  EXPECT_GT(centre[0], 120) << "the box ahead is drawn";
}

TEST_F(Frame, BoxImageAndTextLandWhereTheSceneSaysAndAScreenshotKeepsThem) {
  MakeCamera(kNight);
  // Turned so that three faces show; lit from one side, they shade differently.
  MeshRenderer* cube = MakeMesh(MeshKind::Box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, Color::Red());
  cube->transform.SetRotation(Quaternion::Euler(-20, 35, 0));
  GameObject* canvas = MakeCanvas();
  // A yellow disc filled a quarter of the way round, clockwise from the top: the top-right quarter.
  auto* disc = MakeGraphic<Image>(canvas, {150, 430}, {160, 160});
  disc->sprite = "circle";
  disc->color = Color::Yellow();
  disc->fillMethod = Image::FillMethod::Radial360;
  disc->fillOrigin = 2;
  disc->SetFillAmount(0.25f);
  auto* label = MakeGraphic<Text>(canvas, {512, 70}, {400, 90});
  label->text = "<b>SHIFT</b>";
  label->fontSize = 72;
  label->color = Color::White();

  const PixelBuffer p = Draw();
  ASSERT_EQ(p.width, 1024);
  ASSERT_EQ(p.height, 576);

  // Faces of the cube: all red, not all equally bright.
  int darkest = 255, brightest = 0;
  for (Vector2 probe : {Vector2{512, 288}, Vector2{470, 250}, Vector2{560, 250}, Vector2{512, 350}}) {
    const Rgb c = At(p, static_cast<int>(probe.x), static_cast<int>(probe.y));
    EXPECT_GT(c.r, 60) << probe.x << "," << probe.y;
    EXPECT_LT(c.g, 40);
    EXPECT_LT(c.b, 40);
    darkest = std::min(darkest, c.r);
    brightest = std::max(brightest, c.r);
  }
  EXPECT_GT(brightest - darkest, 20);

  const Rgb background = At(p, 900, 450);
  EXPECT_NEAR(background.r, 26, 2);
  EXPECT_NEAR(background.g, 38, 2);
  EXPECT_NEAR(background.b, 77, 2);

  const Rgb filled = At(p, 150 + 40, 430 + 40);
  EXPECT_GT(filled.r, 230);
  EXPECT_GT(filled.g, 230);
  EXPECT_LT(filled.b, 30);
  for (Vector2 unfilled : {Vector2{150 - 40, 430 + 40}, Vector2{150 - 40, 430 - 40}, Vector2{150 + 40, 430 - 40}}) {
    const Rgb c = At(p, static_cast<int>(unfilled.x), static_cast<int>(unfilled.y));
    EXPECT_NEAR(c.b, background.b, 2) << unfilled.x << "," << unfilled.y;
  }
  // Outside the disc's circle, inside its rect: still background.
  EXPECT_NEAR(At(p, 150 + 76, 430 + 76).b, background.b, 2);

  // The text: white strokes inside its rect, a fair part of it but far from all.
  int white = 0, total = 0, whiteOutside = 0;
  for (int y = 25; y < 115; ++y)
    for (int x = 312; x < 712; ++x) {
      const Rgb c = At(p, x, y);
      const bool isWhite = c.r > 200 && c.g > 200 && c.b > 200;
      ++total;
      white += isWhite;
    }
  for (int y = 120; y < 150; ++y)
    for (int x = 312; x < 712; ++x) {
      const Rgb c = At(p, x, y);
      whiteOutside += c.r > 200 && c.g > 200 && c.b > 200;
    }
  EXPECT_GT(white, total / 20);
  EXPECT_LT(white, total / 2);
  EXPECT_EQ(whiteOutside, 0);

  // The PNG holds the same picture, top row first.
  testing::TempDir dir;
  const std::string path = (dir / "frame.png").string();
  ASSERT_TRUE(renderer().Screenshot(path));
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> png(stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
  ASSERT_TRUE(png);
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 576);
  for (Vector2 probe : {Vector2{512, 288}, Vector2{190, 470}, Vector2{900, 450}}) {
    const auto x = static_cast<int>(probe.x), y = static_cast<int>(probe.y);
    const unsigned char* px = png.get() + ((h - 1 - y) * w + x) * 4;
    const auto expected = p.At(x, y);
    EXPECT_EQ(px[0], expected[0]);
    EXPECT_EQ(px[1], expected[1]);
    EXPECT_EQ(px[2], expected[2]);
  }
  if (const char* keep = std::getenv("SL_KEEP_SCREENSHOTS")) {
    std::filesystem::copy_file(path, std::filesystem::path(keep) / "render_test_scene.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(Frame, AxesMatchTheWorldRightUpAndForward) {
  MakeCamera(kNight);
  struct Case {
    Vector3 position;
    int x, y;  // where it must show
  };
  // Camera at z = -5 looking along +z: +x shows to the right, +y upwards.
  const Case cases[] = {{{2.5f, 0, 0}, 512 + 250, 288},
                        {{-2.5f, 0, 0}, 512 - 250, 288},
                        {{0, 1.6f, 0}, 512, 288 + 160},
                        {{0, -1.6f, 0}, 512, 288 - 160}};
  for (const auto& c : cases) MakeMesh(MeshKind::Sphere, c.position, {0.6f, 0.6f, 0.6f}, Color::Green());
  const PixelBuffer p = Draw();
  for (const auto& c : cases) {
    const Rgb px = At(p, c.x, c.y);
    EXPECT_GT(px.g, 100) << c.position.x << "," << c.position.y;
    EXPECT_LT(px.r, 60);
  }
  EXPECT_LT(At(p, 512, 288).g, 60);  // nothing in the middle

  // An object behind the camera is not drawn at all.
  for (GameObject* o : engine().Objects())
    if (o->GetComponent<MeshRenderer>()) o->transform.SetPosition(o->transform.Position() + Vector3(0, 0, -10));
  const PixelBuffer behind = Draw();
  for (const auto& c : cases) EXPECT_LT(At(behind, c.x, c.y).g, 60);
}

TEST_F(Frame, NearerObjectsHideFartherOnesAndScaleStretchesMeshes) {
  MakeCamera(kNight);
  MakeMesh(MeshKind::Box, {0, 0, 3}, {4, 1, 1}, Color::Blue());  // wide, behind
  MakeMesh(MeshKind::Box, {0, 0, 0}, {1, 1, 1}, Color::Red());   // small, in front
  const PixelBuffer p = Draw();
  const Rgb centre = At(p, 512, 288);
  EXPECT_GT(centre.r, 100);
  EXPECT_LT(centre.b, 40);
  // Beside the red box, the stretched blue one shows.
  const Rgb side = At(p, 512 + 95, 288);
  EXPECT_GT(side.b, 80);
  EXPECT_LT(side.r, 40);
}

TEST_F(Frame, InstancesFollowTheirObjectAndASceneLookSetsTheSky) {
  MakeCamera(kNight);
  GameObject* row = engine().CreateObject("Row");
  row->transform.SetPosition({0, 0, 2});
  row->transform.SetLocalScale({2, 1, 1});  // spreads the instances apart along x
  auto* boxes = row->AddComponent<MeshInstances>();
  boxes->color = Color::Red();
  boxes->Add({-1, 0, 0}, {0.5f, 0.5f, 0.5f});
  boxes->Add({1, 0, 0}, {0.5f, 0.5f, 0.5f});
  boxes->Add({0, 0, -40}, {0.5f, 0.5f, 0.5f});  // behind the camera
  auto* look = engine().CreateObject("Look")->AddComponent<SceneLook>();
  look->skyHorizon = Color{0.9f, 0.5f, 0.1f, 1};

  const PixelBuffer p = Draw();
  EXPECT_EQ(renderer().LastFrame().meshes, 2);
  EXPECT_EQ(renderer().LastFrame().culledMeshes, 1);
  // The instances stand 4 m apart at 7 m: well left and right of the centre, nothing between.
  const Rgb centre = At(p, 512, 288);
  EXPECT_GT(centre.r, 180) << "the look's sky, not the camera's night";
  EXPECT_GT(centre.g, 90);
  const Rgb left = At(p, 512 - 150, 288), right = At(p, 512 + 150, 288);
  EXPECT_GT(left.r, 120);
  EXPECT_LT(left.g, 60);
  EXPECT_GT(right.r, 120);
  EXPECT_LT(right.g, 60);

  // Forty more of them along a row overhead cost no further draw call: one per component.
  const int callsForTwo = renderer().LastFrame().drawCalls;
  for (int i = 0; i < 40; ++i) boxes->Add({-2.0f + 0.05f * static_cast<float>(i), 1.2f, 0}, {0.08f, 0.08f, 0.08f});
  const PixelBuffer many = Draw();
  EXPECT_EQ(renderer().LastFrame().meshes, 42);
  EXPECT_EQ(renderer().LastFrame().drawCalls, callsForTwo);
  // The row spans x = -4..-0.1 m at 1.2 m up, 7 m away: about 86 px above the centre, left of it only.
  const auto red = [&](int x) { return At(many, x, 288 + 86).r > 120 && At(many, x, 288 + 86).g < 60; };
  int redLeft = 0, redRight = 0;
  for (int x = 512 - 280; x < 512 - 20; ++x) redLeft += red(x);
  for (int x = 512 + 20; x < 512 + 280; ++x) redRight += red(x);
  EXPECT_GT(redLeft, 100);
  EXPECT_EQ(redRight, 0);
}

// The look's sky: the horizon colour at eye level, the zenith colour towards the top, the line
// between them moving with the camera's pitch; its sun lights the meshes and its horizon is the fog.
TEST_F(Frame, ASceneLookDrivesTheSkyGradientTheSunAndTheFog) {
  Camera* cam = MakeCamera(kNight);
  cam->farClipPlane = 100;
  auto* look = engine().CreateObject("Look")->AddComponent<SceneLook>();
  look->skyZenith = Color{0.1f, 0.2f, 0.9f, 1};
  look->skyHorizon = Color{0.9f, 0.6f, 0.3f, 1};
  look->sunDirection = {0, 0, 1};  // along the view: lights the faces turned to the camera
  look->sunColor = Color{0, 1, 0, 1};
  look->skyAmbient = look->groundAmbient = Color::Black();
  look->fogStart = 0.4f;
  const auto distance = [](Rgb a, Color b) {
    return std::abs(a.r - b.r * 255) + std::abs(a.g - b.g * 255) + std::abs(a.b - b.b * 255);
  };

  const PixelBuffer level = Draw();
  EXPECT_LT(distance(At(level, 900, 288), look->skyHorizon), 6) << "eye level";
  EXPECT_LT(distance(At(level, 900, 570), look->skyZenith), 25) << "the top of the frame";
  EXPECT_LT(distance(At(level, 900, 100), look->skyHorizon), 6) << "below the horizon";
  const Rgb between = At(level, 900, 430);
  EXPECT_GT(between.b, 90);
  EXPECT_LT(between.b, 200);

  // Looking 25 degrees up: the middle of the frame is well into the sky, the horizon low down.
  cam->transform.SetRotation(Quaternion::Euler(-25, 0, 0));
  const PixelBuffer up = Draw();
  EXPECT_GT(distance(At(up, 900, 288), look->skyHorizon), 200);
  EXPECT_LT(distance(At(up, 900, 40), look->skyHorizon), 20);
  cam->transform.SetRotation(Quaternion::Identity());

  // A white box lit by a green sun is green; the same box far out fades into the horizon.
  MeshRenderer* box = MakeMesh(MeshKind::Box, {0, 0, 0}, {1, 1, 1}, Color::White());
  const Rgb nearBox = At(Draw(), 512, 288);
  EXPECT_GT(nearBox.g, 200);
  EXPECT_LT(nearBox.r, 30);
  EXPECT_LT(nearBox.b, 30);
  box->transform.SetPosition({0, 0, 95});
  box->transform.SetLocalScale({12, 12, 12});
  EXPECT_LT(distance(At(Draw(), 512, 288), look->skyHorizon), distance(nearBox, look->skyHorizon) / 2) << "fogged";
}

// Translucent meshes go on after the opaque ones, farthest first, and one lying on an opaque
// surface (a shadow on the road) shows over all of it.
TEST_F(Frame, TranslucentMeshesBlendFarthestFirstAndLieOnTheGroundWithoutFlicker) {
  Camera* cam = MakeCamera(Color::Black());
  cam->transform.SetPosition({0, 4, -6});
  cam->transform.SetRotation(Quaternion::Euler(35, 0, 0));  // looking down at the ground
  MakeMesh(MeshKind::Plane, {0, 0, 0}, {1, 1, 1}, Color::White());
  // The same size on the same plane, turned so that its triangles differ from the ground's.
  MeshRenderer* shadow = MakeMesh(MeshKind::Plane, {0, 0, 0}, {0.4f, 1, 0.4f}, Color{0, 0, 0, 0.5f});
  shadow->transform.SetRotation(Quaternion::Euler(0, 45, 0));
  const PixelBuffer p = Draw();
  const int ground = At(p, 80, 60).r;  // outside the shadow
  ASSERT_GT(ground, 100);
  int shaded = 0, total = 0;
  for (int y = 200; y < 330; y += 2)
    for (int x = 462; x < 562; x += 2) {
      ++total;
      shaded += std::abs(At(p, x, y).r - ground / 2) < 12;
    }
  EXPECT_EQ(shaded, total);
  engine().Destroy(&shadow->gameObject);

  // Two translucent rows, the near one red and listed first: blue goes on first, red over it.
  GameObject* rows = engine().CreateObject("Rows");
  auto* nearRow = rows->AddComponent<MeshInstances>();
  nearRow->color = Color{1, 0, 0, 0.5f};
  nearRow->Add({0, 1, -2}, {1, 1, 0.1f});
  GameObject* farObject = engine().CreateObject("Far");
  auto* farRow = farObject->AddComponent<MeshInstances>();
  farRow->color = Color{0, 0, 1, 0.5f};
  farRow->Add({0, 1, 1}, {3, 3, 0.1f});
  const Rgb both = At(Draw(), 512, 288);
  EXPECT_GT(both.r, both.b + 40) << both.r << "," << both.g << "," << both.b;
}

TEST_F(Frame, ButtonsLookPressedAndDisabled) {
  MakeCamera(Color::Black());
  GameObject* canvas = MakeCanvas();
  struct Case {
    const char* state;
    Vector2 centre;
  };
  const Case cases[] = {{"idle", {200, 288}}, {"pressed", {512, 288}}, {"disabled", {824, 288}}};
  for (const auto& c : cases) {
    auto* img = MakeGraphic<Image>(canvas, c.centre, {120, 60});
    img->color = {0.2f, 0.6f, 1.0f, 1};
    auto* button = img->gameObject.AddComponent<Button>();
    if (std::string(c.state) == "pressed") button->PointerPress(PointerEvent{});
    if (std::string(c.state) == "disabled") button->interactable = false;
  }
  const PixelBuffer p = Draw();
  const Rgb idle = At(p, 200, 288), pressed = At(p, 512, 288), disabled = At(p, 824, 288);
  EXPECT_GT(idle.b, 240);
  EXPECT_LT(pressed.b, idle.b - 40);  // darker
  EXPECT_GT(pressed.b, pressed.r);    // still the same blue
  // Greyed: the channels move together and the whole is dimmer.
  EXPECT_LT(disabled.b - disabled.r, (idle.b - idle.r) / 2);
  EXPECT_LT(disabled.b, idle.b);
}

TEST_F(Frame, MotionBlurLeavesATrailAndRadialBlurSmearsOutwards) {
  Camera* cam = MakeCamera(Color::Black());
  auto* fx = cam->gameObject.AddComponent<ScreenEffects>();
  MeshRenderer* box = MakeMesh(MeshKind::Box, {-1.5f, 0, 0}, {1, 1, 1}, Color::White());
  const int oldX = 512 - 150;  // roughly where x = -1.5 shows

  // Without blur, moving the box leaves nothing behind.
  Draw();
  box->transform.SetPosition({1.5f, 0, 0});
  EXPECT_LT(At(Draw(), oldX, 288).r, 5);

  fx->motionBlurAmount = 1;
  box->transform.SetPosition({-1.5f, 0, 0});
  Draw(3);
  box->transform.SetPosition({1.5f, 0, 0});
  const Rgb trail = At(Draw(), oldX, 288);
  EXPECT_GT(trail.r, 40);
  EXPECT_LT(trail.r, 250);
  fx->motionBlurAmount = 0;

  // Radial blur pulls colour out past the box's outer edge (away from the centre of the screen).
  box->transform.SetPosition({2.5f, 0, 0});
  const PixelBuffer sharp = Draw();
  int edge = 1023;
  while (edge > 512 && At(sharp, edge, 288).r < 128) --edge;
  ASSERT_GT(edge, 600);
  const int probe = edge + 12;
  EXPECT_LT(At(sharp, probe, 288).r, 5);
  fx->radialBlurIntensity = 2;
  EXPECT_GT(At(Draw(), probe, 288).r, 20);
}

TEST_F(Frame, MasksClipAndCanvasGroupsFade) {
  MakeCamera(Color::Black());
  GameObject* canvas = MakeCanvas();
  auto* viewport = MakeGraphic<Image>(canvas, {300, 288}, {200, 200});
  viewport->color = {0, 0, 0, 0};
  viewport->gameObject.AddComponent<RectMask>();
  GameObject* inside = engine().CreateObject("Content", &viewport->gameObject);
  auto* r = inside->AddComponent<UIRect>();
  r->sizeDelta = {400, 100};  // twice as wide as the viewport
  inside->AddComponent<Image>()->color = Color::Green();

  auto* faded = MakeGraphic<Image>(canvas, {750, 288}, {100, 100});
  faded->color = Color::White();
  faded->gameObject.AddComponent<CanvasGroup>()->alpha = 0.5f;

  const PixelBuffer p = Draw();
  EXPECT_GT(At(p, 300 + 90, 288).g, 200);  // inside the mask
  EXPECT_LT(At(p, 300 + 110, 288).g, 5);   // past its edge
  EXPECT_NEAR(At(p, 750, 288).r, 128, 4);
}

// Each procedural picture covers about the share of its rect its shape should, and nothing
// outside it.
TEST_F(Frame, SpritesCoverTheirShapesInsideTheirRects) {
  MakeCamera(Color::Black());
  GameObject* canvas = MakeCanvas();
  struct Case {
    const char* sprite;
    double minShare, maxShare;
  };
  const Case cases[] = {
      // A square pill is a disc.
      {"", 0.99, 1.0},
      {"no such picture", 0.99, 1.0},
      {"circle", 0.74, 0.82},
      {"ring", 0.3, 0.5},
      {"Rounded Rect", 0.93, 0.995},
      {"pill", 0.74, 0.82},
      {"diamond", 0.46, 0.54},
      {"triangle", 0.46, 0.54},
      {"gauge_dial", 0.2, 0.5},
      {"needle", 0.5, 0.66},
      {"arrow", 0.3, 0.6},
      {"checkmark", 0.1, 0.35},
      {"glow", 0.1, 0.5},
      {"gradient", 0.45, 0.55},
  };
  const int size = 100, gap = 20, perRow = 7;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
    auto* img =
        MakeGraphic<Image>(canvas, {static_cast<float>(80 + col * (size + gap)), static_cast<float>(400 - row * 200)},
                           {static_cast<float>(size), static_cast<float>(size)});
    img->sprite = cases[i].sprite;
    img->color = Color::White();
  }
  const PixelBuffer p = Draw();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
    const int cx = 80 + col * (size + gap), cy = 400 - row * 200;
    double covered = 0, outside = 0;
    for (int y = cy - size / 2 - 8; y < cy + size / 2 + 8; ++y)
      for (int x = cx - size / 2 - 8; x < cx + size / 2 + 8; ++x) {
        const double v = At(p, x, y).r / 255.0;
        const bool in = x >= cx - size / 2 && x < cx + size / 2 && y >= cy - size / 2 && y < cy + size / 2;
        (in ? covered : outside) += v;
      }
    const double share = covered / (size * size);
    EXPECT_GE(share, cases[i].minShare) << "'" << cases[i].sprite << "'";
    EXPECT_LE(share, cases[i].maxShare) << "'" << cases[i].sprite << "'";
    EXPECT_LT(outside, 1.0) << "'" << cases[i].sprite << "'";
  }
  if (const char* keep = std::getenv("SL_KEEP_SCREENSHOTS"))
    renderer().Screenshot((std::filesystem::path(keep) / "render_test_sprites.png").string());
}

TEST_F(Frame, ParticlesShowWhileTheSystemPlays) {
  MakeCamera(Color::Black());
  GameObject* o = engine().CreateObject("Smoke");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->emissionRate = 200;
  ps->Play();
  Draw(20);
  EXPECT_GT(renderer().LastFrame().particles, 20);
  const PixelBuffer p = Draw();
  int lit = 0;
  for (int y = 188; y < 388; y += 4)
    for (int x = 412; x < 612; x += 4) lit += At(p, x, y).r > 20;
  EXPECT_GT(lit, 10);
}

// ---------------------------------------------------------------- the runtime
struct QuitProbe : Component {
  int* calls = nullptr;
  void OnApplicationQuit() override { ++*calls; }
};

WindowOptions TestWindow() {
  WindowOptions o;
  o.title = "Shiftlight runtime test";
  o.allowOffscreen = true;
  o.vsync = false;
  return o;
}

TEST(Runtime, RunsFramesKeepsAPictureAndEndsThroughTheQuitHooksWhenClosed) {
  std::string error;
  auto run = WindowedRuntime::Create(TestWindow(), error);
  if (!run) GTEST_SKIP() << "no display: " << error;
  Engine& engine = run->GetEngine();
  int quits = 0;
  engine.CreateObject("probe")->AddComponent<QuitProbe>()->calls = &quits;
  GameObject* cam = engine.CreateObject("Camera");
  cam->AddComponent<Camera>()->backgroundColor = {0, 1, 0, 1};

  testing::TempDir dir;
  const std::string shot = (dir / "last.png").string();
  EXPECT_TRUE(run->Run({3, shot, 1.0f / 60}));
  EXPECT_EQ(engine.Time().frameCount, 3);
  EXPECT_NEAR(engine.Time().unscaledTime, 3.0 / 60, 1e-6);
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> png(stbi_load(shot.c_str(), &w, &h, &channels, 4), stbi_image_free);
  ASSERT_TRUE(png);
  EXPECT_EQ(w, engine.ScreenWidth());
  EXPECT_EQ(png.get()[1], 255);  // the camera's green
  EXPECT_EQ(quits, 0);           // stopping at a frame count is not quitting

  // The window's close button arrives as a quit event: the run ends before another frame.
  SDL_Event close{};
  close.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  EXPECT_TRUE(run->Run({100, "", 1.0f / 60}));
  EXPECT_TRUE(engine.QuitRequested());
  EXPECT_EQ(engine.Time().frameCount, 3);
  EXPECT_EQ(quits, 1);
  run->Quit();
  EXPECT_EQ(quits, 1);  // once only
}

TEST(Runtime, TheSleepTimeoutAllowsOrInhibitsTheDesktopsScreenSaver) {
  std::string error;
  auto run = WindowedRuntime::Create(TestWindow(), error);
  if (!run) GTEST_SKIP() << "no display: " << error;
  Engine& engine = run->GetEngine();
  const struct {
    Engine::SleepTimeout timeout;
    SDL_bool screenSaver;
  } steps[] = {{Engine::SleepTimeout::SystemSetting, SDL_TRUE},
               {Engine::SleepTimeout::NeverSleep, SDL_FALSE},
               {Engine::SleepTimeout::SystemSetting, SDL_TRUE}};
  for (const auto& step : steps) {
    engine.SetSleepTimeout(step.timeout);
    ASSERT_TRUE(run->Run({1, "", 1.0f / 60}));
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), step.screenSaver);
  }
}

TEST(Runtime, RealTimeFramesArePacedToSixtyASecond) {
  std::string error;
  auto run = WindowedRuntime::Create(TestWindow(), error);
  if (!run) GTEST_SKIP() << "no display: " << error;
  const auto start = std::chrono::steady_clock::now();
  run->Run({30, "", 0});
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(elapsed, 29 / 60.0 - 0.01);
  // The engine saw the real time that passed, frame by frame.
  EXPECT_NEAR(run->GetEngine().Time().unscaledTime, elapsed, 0.1);
}

TEST(Runtime, SmoothedEdgesBlendIntoTheBackground) {
  struct Case {
    int samples;
    bool smooth;
  };
  for (const auto& c : {Case{0, false}, Case{4, true}}) {
    RendererOptions drawing;
    drawing.antialiasSamples = c.samples;
    std::string error;
    auto run = WindowedRuntime::Create(TestWindow(), error, drawing);
    if (!run) GTEST_SKIP() << "no display: " << error;
    EXPECT_EQ(run->GetRenderer().AntialiasSamples() > 0, c.smooth);
    Engine& engine = run->GetEngine();
    GameObject* cam = engine.CreateObject("Camera");
    cam->transform.SetPosition({0, 0, -5});
    cam->AddComponent<Camera>()->backgroundColor = Color::Black();
    GameObject* box = engine.CreateObject("Box");
    box->transform.SetRotation(Quaternion::Euler(0, 0, 30));  // slanted edges
    box->transform.SetLocalScale({2, 2, 2});
    box->AddComponent<MeshRenderer>()->color = Color::White();
    run->Run({1, "", 1.0f / 60});
    const PixelBuffer p = run->GetRenderer().ReadPixels();
    const int face = At(p, 512, 288).r;
    ASSERT_GT(face, 100);
    int between = 0;
    for (int y = 150; y < 430; ++y)
      for (int x = 350; x < 680; ++x) {
        const int r = At(p, x, y).r;
        between += r > face / 5 && r < face * 4 / 5;
      }
    if (c.smooth)
      EXPECT_GT(between, 100);
    else
      EXPECT_LT(between, 10);
  }
}

TEST_F(Frame, ATurnedRadialFillStartsWhereItsTurnSaysWithoutTurningItsRect) {
  MakeCamera(kNight);
  GameObject* canvas = MakeCanvas();
  // An eighth of a disc, clockwise from the top, its start turned by `turn` (anticlockwise).
  struct Case {
    Vector2 centre;
    float turn;
  };
  const Case cases[] = {{{150, 300}, 0}, {{400, 300}, -90}, {{650, 300}, 40}, {{900, 300}, -135}};
  for (const Case& c : cases) {
    auto* disc = MakeGraphic<Image>(canvas, c.centre, {160, 160});
    disc->sprite = "circle";
    disc->color = Color::Yellow();
    disc->fillMethod = Image::FillMethod::Radial360;
    disc->fillOrigin = 2;
    disc->fillTurn = c.turn;
    disc->SetFillAmount(0.125f);
  }
  const PixelBuffer p = Draw();
  const Rgb background = At(p, 512, 520);
  for (const Case& c : cases) {
    // Clockwise degrees from the top: the slice spans [-turn, -turn + 45].
    const auto probe = [&](float clockwise) {
      const float a = clockwise * 3.14159265f / 180;
      return At(p, static_cast<int>(c.centre.x + 50 * std::sin(a)), static_cast<int>(c.centre.y + 50 * std::cos(a)));
    };
    const float from = -c.turn;
    const Rgb inside = probe(from + 22.5f);
    EXPECT_GT(inside.r, 230) << "turn " << c.turn;
    EXPECT_LT(inside.b, 30) << "turn " << c.turn;
    for (float outside : {from - 20, from + 65, from + 180})
      EXPECT_NEAR(probe(outside).b, background.b, 2) << "turn " << c.turn << ", " << outside << " degrees";
  }
}

TEST(Runtime, NoDisplayIsAReadableErrorNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: video not started yet
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // what SDL falls back to with no display
        std::string error;
        const auto window = Window::Open(WindowOptions{}, error);
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(!window && error.find("no display") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "no display");
}

}  // namespace
}  // namespace sl
