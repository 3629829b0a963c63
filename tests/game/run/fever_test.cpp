// Fever mode: its look, what it does to the player and the followers, how it starts from the
// fever button's interstitial and how it ends; and the game clock while an ad is shown.

#include <gtest/gtest.h>

#include "tests/game/run/run_scene.hpp"

namespace run_test {
namespace {

// Starts fever in three ways and checks what each changes: touching a fever ant, closing an
// interstitial after a button request, and calling OnFeverMode directly. Every test begins with a
// built scene and a running ant, then reads the flags and speed of the player, the followers, the
// aura and the two colours of the ant material. The ad helpers raise the recording SDK's signals
// by hand, so an ad opens and closes between frames.
class FeverTest : public RunScene {
  protected:
    FeverTest() {
        Build();
        StartRun();
    }
    // Growth tests find every fed follower shown after the same 15 frames, a quarter of a second.
    void Hatch(int count) {
        Feed(1, count);
        Frames(15);
    }
    // Both colours must match exactly, so a material halfway between the two looks counts as
    // neither feverish nor normal.
    bool LooksFeverish() const {
        return antMaterial->color == fever->feverCol1.ToFloat() &&
               antMaterial->GetColor("_EmissionColor") == fever->feverCol2.ToFloat();
    }
    bool LooksNormal() const {
        return antMaterial->color == fever->defaultCol1.ToFloat() &&
               antMaterial->GetColor("_EmissionColor") == fever->defaultCol2.ToFloat();
    }
    // Checks the whole brood, hatched or still hidden, so a follower that appears later cannot
    // have missed the change.
    bool AllBabiesInFever(bool on) const {
        for (const engine::Ref<BabyAnt>& baby : player->babies) {
            if (baby->isFever != on) return false;
        }
        return true;
    }
    void ShowInterstitial() { sdk->onInterstitialDisplayed.Raise("unit", {}); }
    void CloseInterstitial() { sdk->onInterstitialHidden.Raise("unit", {}); }
};

TEST_F(FeverTest, TheAntsStartInTheirNormalLook) {
    EXPECT_TRUE(LooksNormal());
    EXPECT_FALSE(feverEffect->ActiveSelf());
    EXPECT_FALSE(aura->ActiveSelf());
}

TEST_F(FeverTest, AFeverAntMakesTheBroodImmuneUntilADeathZone) {
    Hatch(2);
    engine::Collider& feverAnt = Thing("FeverAnt");
    Touch(feverAnt);
    EXPECT_FALSE(feverAnt.Object().ActiveSelf());
    EXPECT_TRUE(player->isFever);
    EXPECT_FLOAT_EQ(player->moveSpeed, 3.5f);
    EXPECT_TRUE(aura->ActiveSelf());
    EXPECT_TRUE(AllBabiesInFever(true));
    EXPECT_TRUE(LooksFeverish());
    EXPECT_TRUE(feverEffect->ActiveSelf());

    Touch(Thing("Obstacle"));
    EXPECT_TRUE(model->ActiveSelf());
    EXPECT_EQ(player->foodCnt, 2);

    // The death zone takes the fever itself but leaves the speed at 3.5, so the flag and the speed
    // have to be checked separately.
    Touch(Thing("DeathZone"));
    EXPECT_FALSE(player->isFever);
    EXPECT_FLOAT_EQ(player->moveSpeed, 3.5f);
    EXPECT_FALSE(aura->ActiveSelf());
    EXPECT_TRUE(AllBabiesInFever(false));
    EXPECT_TRUE(LooksNormal());
    EXPECT_FALSE(feverEffect->ActiveSelf());
}

TEST_F(FeverTest, TheFeverButtonsInterstitialPausesTheGameAndStartsFeverWhenItCloses) {
    int buttonHidden = 0;
    fever->onFever.Add([&] { ++buttonHidden; });
    // The button only marks a request on the manager; the player's own flag has to wait for the
    // hidden signal.
    fever->FeverBtn();
    EXPECT_TRUE(fever->isFever);
    EXPECT_FALSE(player->isFever);

    ShowInterstitial();
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 0);
    const float z = playerObject->Position().z;
    Frames(30);
    EXPECT_FLOAT_EQ(playerObject->Position().z, z);  // the game clock stands still

    CloseInterstitial();
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 1);
    EXPECT_TRUE(player->isFever);
    EXPECT_FLOAT_EQ(player->moveSpeed, 3.5f);
    EXPECT_FALSE(fever->isFever);  // the request is used up
    EXPECT_EQ(buttonHidden, 1);
    Frames(1);
    // One frame at speed 3.5 moves the ant 3.5 / 60, about 0.058, which proves the clock runs
    // again.
    EXPECT_NEAR(playerObject->Position().z - z, 3.5f / 60, 1e-5);

    // Without a button request an interstitial starts no fever.
    fever->OffFeverMode();
    ShowInterstitial();
    CloseInterstitial();
    EXPECT_FALSE(player->isFever);
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 1);
}

TEST_F(FeverTest, WithoutAnAdManagerTheButtonRequestStillWaitsForTheNextInterstitial) {
    fever->FeverBtn();
    // The second press is there to show that the missing manager is reported once, not once per
    // press.
    fever->FeverBtn();
    int reports = 0;
    for (const std::string& text : log_.Texts(engine::LogLevel::Error)) {
        reports += text.find("FeverManager on /Fever: there is no AdsManager") == 0;
    }
    EXPECT_EQ(reports, 1);
    CloseInterstitial();  // an interstitial shown by someone else
    EXPECT_TRUE(player->isFever);
}

TEST_F(FeverTest, TheEndLineEndsFeverAndAnEndedStageStaysStopped) {
    fever->OnFeverMode();
    Touch(Thing("EndLine"));
    EXPECT_FALSE(player->isFever);
    EXPECT_TRUE(LooksNormal());
    EXPECT_FLOAT_EQ(player->moveSpeed, 0);
    // Fever can still be switched on after the end line, but it must not give the stopped ant its
    // speed back.
    fever->OnFeverMode();
    EXPECT_TRUE(player->isFever);
    EXPECT_FLOAT_EQ(player->moveSpeed, 0);
}

TEST_F(FeverTest, AResetDoesNotEndFeverByItself) {
    fever->OnFeverMode();
    events->resetStage.Raise();
    EXPECT_TRUE(player->isFever);
    // The reset puts the speed back to the stage start's 2.5 while the fever flag stays set.
    EXPECT_FLOAT_EQ(player->moveSpeed, 2.5f);
}

}  // namespace
}  // namespace run_test
