/*
 * Exercises the small HUD widgets: message popups, pulsing stat bars, damage flashes and cooldown
 * buttons. The widget tests load a scene from inline JSON, call the component as gameplay code
 * would, advance simulated time and read the component's fields back. Expected values therefore
 * follow from the timings written in that JSON, with checks placed a little before and after each
 * change. The last test loads no world and scans the content files on disk instead.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "../core/CoreFixture.h"
#include "core/MonoPull.h"
#include "hud/CD_Button.h"
#include "hud/DamagePopup.h"
#include "hud/InGamePopup.h"
#include "hud/Indicator.h"
#include "hud/PopupInfo.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"

namespace {

class HudTest : public CoreTest {};

TEST_F(HudTest, PopupInfoIsOpaqueThenFadesThenHides) {
  tw->Load(R"({"entities":[{"name":"Popup","active":false,
    "components":[{"type":"PopupInfo","label":"Popup/Label","show_time":2,"flash_time":1}],
    "children":[{"name":"Label","components":[{"type":"Text"}]}]}]})");
  auto* p = tw->Find("Popup")->GetComponent<PopupInfo>();
  p->Show("first");
  tw->Advance(2.9, 0.05f);
  EXPECT_FLOAT_EQ(p->label->color.a, 1.0f);  // t still above flash_time
  // A new message during the fade is opaque at once and restarts the timing.
  p->Show("second");
  EXPECT_EQ(p->label->text, "second");
  // Without the restart the popup would be 5.85 seconds old here and long hidden.
  tw->Advance(2.95, 0.05f);
  EXPECT_FLOAT_EQ(p->label->color.a, 1.0f);
  // 2.95 + 0.6 = 3.55 seconds lands inside the fade: no longer opaque, not yet switched off.
  tw->Advance(0.6, 0.05f);
  EXPECT_LT(p->label->color.a, 1.0f);
  EXPECT_TRUE(p->entity().active_self());
  tw->Advance(0.6, 0.05f);
  EXPECT_FALSE(p->entity().active_self());
}

TEST_F(HudTest, LowStatPulsesTheBarAndBlinksItsWarningUntilItEnds) {
  // The bar's resting colour, black at half alpha, is what the end of the panic has to restore.
  tw->Load(R"({"entities":[{"name":"Hp","components":[
      {"type":"Image","color":[0,0,0,0.5]},
      {"type":"Animator","controller":"animation/indicator"},
      {"type":"Indicator","fill":"Hp/Fill","anim":"Hp","flash":"Hp","warning":"Hp/Low"}],
    "children":[{"name":"Fill","components":[{"type":"Image","image_type":3}]},
                {"name":"Low","components":[{"type":"Text","text":"LOW"}]}]}]})");
  auto* bar = tw->Find("Hp")->GetComponent<Indicator>();
  auto* back = tw->Find("Hp")->GetComponent<wk::Image>();
  wk::Entity* low = tw->Find("Hp/Low");
  tw->Frames(2);
  // The scene loads this child active, so the indicator itself must have switched it off.
  EXPECT_FALSE(low->active_self()) << "hidden at rest";
  bar->Value(0);
  bar->Panic(true);
  float reddest = 0, palest = 1;
  // The phase of the pulse is not known at a given frame, so the extremes of red over 60 frames
  // are compared instead of one sample.
  for (int i = 0; i < 60; ++i) {
    tw->Frames(1);
    reddest = std::max(reddest, back->color.r);
    palest = std::min(palest, back->color.r);
  }
  EXPECT_TRUE(low->active_self());
  EXPECT_GT(reddest, 0.6f) << "the bar flashes toward the warning colour";
  EXPECT_LT(palest, 0.2f) << "and back: it pulses";
  bar->Panic(false);
  // Gives the bar time to settle, since the colour is then compared with its exact resting value.
  tw->Frames(30);
  EXPECT_FALSE(low->active_self());
  EXPECT_FLOAT_EQ(back->color.r, 0.0f);
  EXPECT_FLOAT_EQ(back->color.a, 0.5f);
}

// Takes one popup from a pool with TTL 3, speed 2 and fade_time 1. The pool is keyed by the
// child's name, "Popup", which is also the key used to look into its hash.
class InGamePopupTest : public HudTest {
 protected:
  InGamePopup* popup = nullptr;
  MonoPull* pool = nullptr;
  void SetUp() override {
    HudTest::SetUp();
    tw->Load(R"({"entities":[{"name":"Pool","components":[{"type":"MonoPull"}],"children":[
      {"name":"Popup","children":[{"name":"T","active":false},{"name":"P","active":false,
        "components":[{"type":"TextMesh"},
          {"type":"InGamePopup","text":"Pool/Popup/P","TTL":3,"speed":2,"fade_time":1}]}]}]}]})");
    pool = tw->Find("Pool")->GetComponent<MonoPull>();
    pool->Init();
    popup = pool->Pop("Popup")->GetComponent<InGamePopup>();
  }
};

// A lifetime of 0 passed to Show() stands for the component's own TTL, so the popup lives 3
// seconds: present at 2.9, gone at 3.1.
TEST_F(InGamePopupTest, ZeroTtlLivesTheDefaultThenReturnsToThePool) {
  popup->Show({0, 1, 0}, wk::Color(1, 0, 0, 1), "-5", 0);
  EXPECT_FLOAT_EQ(popup->special_ttl, 3.0f);
  EXPECT_EQ(popup->text->sorting_order, 10);
  tw->Advance(2.9, 0.05f);
  EXPECT_TRUE(popup->entity().active_self());
  // It starts at y = 1 and rises 2 units a second, so 2.9 seconds bring it to about 6.8.
  EXPECT_GT(popup->transform().position().y, 6.0f);  // rose about 2 units a second
  tw->Advance(0.2, 0.05f);
  EXPECT_FALSE(popup->entity().active_self());
  // Hiding is not enough: the slot must also be marked free, or the pool could not hand this popup
  // out again.
  EXPECT_FALSE(pool->hash["Popup"][0].active);
}

// A lifetime of 1 equals fade_time, which leaves no opaque stretch: alpha is already below 1 after
// the first 0.1 second.
TEST_F(InGamePopupTest, ShortTtlFadesFromTheFirstFrameAndStandsStillWhilePaused) {
  popup->Show({0, 0, 0}, wk::Color(1, 1, 1, 1), "Water +5 \n ", 1);
  tw->Frames(1, 0.1f);
  EXPECT_LT(popup->text->color.a, 1.0f);
  wk::Time::SetScale(0);
  const float y = popup->transform().position().y;
  // Five seconds would outlast the remaining 0.9 many times over, so surviving them shows that
  // both lifetime and rise use scaled time.
  tw->Advance(5.0, 0.1f);
  EXPECT_TRUE(popup->entity().active_self());
  EXPECT_FLOAT_EQ(popup->transform().position().y, y);
}

TEST_F(HudTest, DamagePopupFlashesAndHidesAtTheEndOfFlash) {
  tw->Load(R"({"entities":[{"name":"Flash","active":false,"components":[
      {"type":"Animator","controller":"animation/damage_popup"},
      {"type":"DamagePopup","anim":"Flash"}]}]})");
  wk::Entity* e = tw->world().active_scene().Find("Flash");
  ASSERT_NE(e, nullptr);
  auto* popup = e->GetComponent<DamagePopup>();
  // The second round proves that the animation starts over after the entity was switched off at
  // the end of the first. Each round checks at 0.3 and 0.7 seconds, either side of the hiding.
  for (int round = 0; round < 2; ++round) {
    popup->Show();
    EXPECT_TRUE(e->active_self());
    tw->Advance(0.3, 0.05f);
    EXPECT_TRUE(e->active_self()) << round;
    EXPECT_TRUE(popup->anim->IsInState("Flash"));
    tw->Advance(0.4, 0.05f);
    EXPECT_FALSE(e->active_self()) << round;
  }
  EXPECT_EQ(tw->log().Errors(), 0);
}

// With no Animator the popup still appears, and the second Show() does not repeat the message.
TEST_F(HudTest, DamagePopupWithoutFlashStateSaysSoOnce) {
  tw->Load(R"({"entities":[{"name":"Flash","active":false,"components":[
      {"type":"DamagePopup"}]}]})");
  auto* popup = tw->world().active_scene().Find("Flash")->GetComponent<DamagePopup>();
  popup->Show();
  popup->Show();
  EXPECT_TRUE(popup->entity().active_self());
  EXPECT_EQ(tw->log().Count("no animator with a state \"Flash\""), 1);
}

// Covers a one-second cooldown from start to end, then a zero one.
TEST_F(HudTest, CooldownDrainsAndAZeroCooldownReenablesAtOnce) {
  tw->Load(R"({"entities":[{"name":"Attack","components":[{"type":"Button"},
      {"type":"CD_Button","button":"Attack","fill":"Attack/Fill","time":1}],
    "children":[{"name":"Fill","components":[{"type":"Image","image_type":3}]}]}]})");
  auto* cd = tw->Find("Attack")->GetComponent<CD_Button>();
  cd->StartCD();
  EXPECT_FALSE(cd->button->interactable);
  EXPECT_TRUE(cd->fill->enabled());
  tw->Advance(0.5, 0.05f);
  // Half of the second has passed, so half the fill is left; the tolerance is slightly wider than
  // one 0.05 step.
  EXPECT_NEAR(cd->fill->fill_amount, 0.5f, 0.06f);
  tw->Advance(0.6, 0.05f);
  EXPECT_TRUE(cd->button->interactable);
  EXPECT_FALSE(cd->fill->enabled());
  cd->Init(0);
  cd->StartCD();
  // No frame has run since StartCD(), so a zero cooldown must not lock the button even briefly.
  EXPECT_TRUE(cd->button->interactable);
}

// The HUD's fonts for titles (texts over 40 units, drawn from the two largest sizes) carry plain
// ASCII only: every such text in the scenes and templates keeps to it.
TEST(HudContent, TitleTextsArePlainAscii) {
  // The path of one known file locates the content tree: the scan below starts two levels up from
  // it, which covers the sibling folders of "scenes" too.
  const std::filesystem::path root = wk::Paths::ContentPath("scenes/game.json");
  ASSERT_FALSE(root.empty());
  int titles = 0;
  // A std::function, because the lambda has to call itself to reach nested children. Plain values
  // end the recursion.
  std::function<void(const nlohmann::json&, const std::string&)> walk =
      [&](const nlohmann::json& j, const std::string& file) {
        if (j.is_object()) {
          const auto type = j.find("type"), size = j.find("font_size");
          // is_number() comes before get<double>(), which throws on other types. A size of exactly
          // 40 does not count as a title.
          if (type != j.end() && *type == "Text" && size != j.end() && size->is_number() &&
              size->get<double>() > 40) {
            ++titles;
            // A title with no text, or one that is not a string, is still counted and passes with
            // no characters to check.
            const auto found = j.find("text");
            const std::string text =
                found != j.end() && found->is_string() ? found->get<std::string>() : "";
            // The text is checked byte by byte. In UTF-8 an accented letter is made of bytes from
            // 0x80 up, so it fails, as does a line break (0x0A).
            for (unsigned char ch : text)
              EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << file << ": \"" << text << "\"";
          }
          for (const auto& [key, value] : j.items()) walk(value, file);
        } else if (j.is_array()) {
          for (const auto& value : j) walk(value, file);
        }
      };
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root.parent_path().parent_path())) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    // With exceptions off a file that does not parse gives a discarded value, neither object nor
    // array, which walk() passes over.
    walk(nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false), entry.path().string());
  }
  // Guards against a scan that matched nothing and so would pass without checking a single text.
  EXPECT_GT(titles, 0);
}

}  // namespace
