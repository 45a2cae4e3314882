// Buying and selling at the merchant, and what a click on the map tells.
#include <gtest/gtest.h>

#include "DevWorld.h"

namespace veyra::devserver::test {
namespace {

const std::vector<std::string> OpenedTrade = {"LMSTrader Bo", "SBS1,2,1,Rifle,100,500,", "SBS2,50,3,Medkit,10,502,01020304"};

class Trade : public ::testing::Test {
protected:
    void SetUp() override
    {
        ann = h.Create("Ann"); // index 3 at (25,25), three steps from the merchant at (25,22)
        bob = h.Create("Bob"); // index 4 at (25,24)
        h.Take(ann);
        h.Take(bob);
    }
    const Account& Ann() { return *h.game().OnlinePlayer("Ann"); }

    Harness h;
    ConnId ann = 0;
    ConnId bob = 0;
};

TEST_F(Trade, BuyingChecksStockMoneyAndRoom)
{
    // Before a click has opened the stall, a purchase is dropped without an answer.
    h.Say(ann, "BOB2,1,1"); // no trade open yet
    EXPECT_TRUE(h.Take(ann).empty());
    h.Say(ann, "LCK25,22");
    EXPECT_EQ(h.Take(ann), OpenedTrade);
    // Bob opens the same stall so the test can show that Ann's purchase reaches him as well.
    h.Say(bob, "LCK25,22");
    h.Take(bob);

    // Worked example: 500 starting credits minus the 100 Rifle leaves 400, the last number of SMS,
    // and stall slot 1 goes down from 2 to 1 Rifle.
    h.Say(ann, "BOB2,1,1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SIS1,1,Rifle,1,100,1,0,500,,0", "REB", "SMS80,80,73,73,71,71,400",
                                                      "SBS1,1,1,Rifle,100,500,", "PLW5",
                                                      "@You buy Rifle (1) for 100 credits.~120~220~120~0"}));
    // Everyone at the stall sees the new stock.
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"SBS1,1,1,Rifle,100,500,"}));

    // After the Rifle Ann has 400 credits and the stall holds 1 Rifle and 50 Medkits, so 2 Rifles
    // are too many and 41 Medkits at 10 each cost 410. The other entries point at a missing slot
    // or are malformed and get no answer.
    const struct {
        const char* command;
        const char* answer; // empty: ignored without a word
    } refused[] = {
        {"BOB1,1,2", "@Trader Bo does not have that many.~255~90~90~0"},
        {"BOB50,2,41", "@You cannot afford that.~255~90~90~0"},
        {"BOB50,3,1", ""},
        {"BOB50,0,1", ""},
        {"BOB50,2,0", ""},
        {"BOB50,2,-1", ""},
        {"BOB50,2", ""},
        {"BOBx,2,1", ""},
        {"BOB50,2,1,1", ""},
        {"BOB50,2,1.0", ""},
        {"BOB50,,1", ""},
    };
    for (const auto& r : refused) {
        h.Say(ann, r.command);
        const auto answer = h.Take(ann);
        // An empty answer text marks a command that must be ignored without any message.
        if (*r.answer)
            EXPECT_EQ(answer, (std::vector<std::string>{r.answer})) << r.command;
        else
            EXPECT_TRUE(answer.empty()) << r.command;
        // No refused command may move money or stock, whether or not it is answered.
        EXPECT_EQ(Ann().credits, 400) << r.command;
        EXPECT_EQ(h.game().MerchantStock(0, 0), 1) << r.command;
        EXPECT_EQ(h.game().MerchantStock(0, 1), 50) << r.command;
    }

    // 40 Medkits at 10 cost 400, which leaves 0 credits and takes the stall from 50 down to 10.
    h.Say(ann, "BOB50,2,40"); // exactly what she can afford
    EXPECT_EQ(Ann().credits, 0);
    EXPECT_EQ(Ann().inventory[1].amount, 40);
    EXPECT_EQ(h.game().MerchantStock(0, 1), 10);
}

TEST_F(Trade, NoOneHoldsMoreThanNinetyNine)
{
    // Cy stands beside the merchant with 95 of object 3 in the first slot, which the SIS answer
    // shows is the Medkit.
    Account cy = Harness::MakeAccount("Cy", 1, {26, 22});
    cy.inventory[0] = {3, 95, false};
    cy.credits = 1000;
    const ConnId c = h.LoginAccount(cy);
    h.Say(c, "LCK25,22");
    h.Take(c);
    // 95 + 5 = 100 is over the limit, so this is refused; 95 + 4 = 99 fits and costs 4 × 10 = 40,
    // which takes 1000 down to 960.
    h.Say(c, "BOB50,2,5");
    EXPECT_EQ(h.Take(c), (std::vector<std::string>{"@You cannot carry that many.~255~90~90~0"}));
    h.Say(c, "BOB50,2,4");
    EXPECT_EQ(FindMessage(h.Take(c), "SIS"), "SIS1,3,Medkit,99,10,5,0,502,01020304,0");
    EXPECT_EQ(h.game().OnlinePlayer("Cy")->credits, 960);
}

TEST_F(Trade, SellingPaysTheValueAndRefillsTheStall)
{
    h.Say(ann, "LCK25,22");
    h.Say(ann, "BOB2,1,1");
    h.Say(ann, "BOB50,2,3");
    h.Say(ann, "USE1"); // wear the Rifle
    h.Take(ann);
    // 500 starting credits minus 100 for the Rifle and 3 × 10 for the Medkits gives 370.
    ASSERT_EQ(Ann().credits, 370);

    // In order: more than the 3 held, zero, an empty slot, slot 0, slot 21, no count, an extra
    // field and a count that is not a number. Each is ignored without an answer and nothing is
    // sold.
    for (const char* bad : {"SOB2,4", "SOB2,0", "SOB3,1", "SOB0,1", "SOB21,1", "SOB2", "SOB2,1,1", "SOB2,x"}) {
        h.Say(ann, bad);
        EXPECT_TRUE(h.Take(ann).empty()) << bad;
        EXPECT_EQ(Ann().inventory[1].amount, 3) << bad;
    }

    // Worked example: 2 Medkits at 10 each take credits from 370 to 390, and they go back to the
    // stall, whose 47 become 49.
    h.Say(ann, "SOB2,2");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SIS2,3,Medkit,1,10,5,0,502,01020304,0", "SMS80,80,73,73,71,71,390",
                                                      "SBS2,49,3,Medkit,10,502,01020304", "PLW5",
                                                      "@You sell Medkit (2) for 20 credits.~120~220~120~0"}));
    // Selling a worn object takes it off.
    h.Say(ann, "SOB1,1");
    // The Rifle pays 100, so credits go from 390 to 490 and the stall's Rifle count goes from 1
    // back to 2.
    const auto sold = h.Take(ann);
    EXPECT_EQ(FindMessage(sold, "SIS1"), "SIS1,0,,0,0,0,0,0,,0");
    EXPECT_EQ(FindMessage(sold, "REB"), "REB");
    EXPECT_EQ(FindMessage(sold, "SGS"), "SGS5,3,2,10,11,10,10,10,11");
    EXPECT_EQ(FindMessage(sold, "SBS"), "SBS1,2,1,Rifle,100,500,");
    EXPECT_EQ(Ann().credits, 490);
}

TEST_F(Trade, SellingTheLastOfAnUnwornWeaponRebuildsTheEquipmentLists)
{
    // The client's weapon list would otherwise still offer the Rifle in slot 1, and picking it would
    // use whatever is bought into slot 1 next.
    h.Say(ann, "LCK25,22");
    h.Say(ann, "BOB2,1,1");
    h.Take(ann);
    // Ann has 400 credits after the purchase, and the sale brings her back to 500, as SMS shows.
    h.Say(ann, "SOB1,1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SIS1,0,,0,0,0,0,0,,0", "REB", "SMS80,80,73,73,71,71,500",
                                                      "SBS1,2,1,Rifle,100,500,", "PLW5",
                                                      "@You sell Rifle (1) for 100 credits.~120~220~120~0"}));
}

TEST_F(Trade, TradeNeedsTheMerchantCloseBy)
{
    h.Say(ann, "LCK25,22");
    h.Take(ann);
    h.Say(ann, "MOV3");
    // The first MOV3 goes from odd column 25 to (26,25) on the same row; the second goes from even
    // column 26 down a row.
    h.Say(ann, "MOV3"); // (27,26): five steps away
    h.Take(ann);
    // The stall stays open, but a purchase is refused by distance, with a different message than
    // the one a click gets.
    h.Say(ann, "BOB2,1,1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@You are too far away from Trader Bo.~255~90~90~0"}));
    h.Say(ann, "LCK25,22");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"@Trader Bo is too far away to trade. Walk closer.~190~190~190~0"}));
    // Neither refusal moved any money.
    EXPECT_EQ(Ann().credits, StartCredits);

    // A new login starts with no stall open.
    Account cy = Harness::MakeAccount("Cy", 1, {26, 22});
    // Cy holds one item, so the SOB1,1 below would be a valid sale if a stall were still open.
    cy.inventory[0] = {3, 1, false};
    const ConnId c = h.LoginAccount(cy);
    h.Say(c, "LCK25,22");
    // Cy opens the stall and then disconnects; after the new login the sale gets no answer, so the
    // open stall does not outlast the connection.
    h.Disconnect(c);
    const ConnId again = h.Login("Cy");
    h.Take(again);
    h.Say(again, "SOB1,1");
    EXPECT_TRUE(h.Take(again).empty());
}

TEST_F(Trade, ClicksDescribeWhatIsThere)
{
    // Each click gets a fixed answer: a player with his description, your own cell, an item on the
    // ground with its count, or a non-player character. An empty cell, a cell outside the grid and
    // malformed coordinates get no answer.
    const struct {
        const char* click;
        std::vector<std::string> answer;
    } clicks[] = {
        {"LCK25,24", {"@You see Bob.~190~190~190~0", "@A test character.~190~190~190~0"}},
        {"LCK25,25", {"@That is you, Ann.~190~190~190~0"}},
        {"LCK26,25", {"@You see Medkit (5).~190~190~190~0"}},
        {"LCK40,40", {"@You see Drifter.~190~190~190~0"}},
        {"LCK30,30", {}},
        {"LCK0,0", {}},
        {"LCK51,5", {}},
        {"LCK-3,5", {}},
        {"LCK5", {}},
        {"LCK5,5,5", {}},
        {"LCK,", {}},
    };
    for (const auto& c : clicks) {
        h.Say(ann, c.click);
        EXPECT_EQ(h.Take(ann), c.answer) << c.click;
    }
}

TEST_F(Trade, ALongDescriptionIsShownWholeInLinesAChatLineCanCarry)
{
    std::string words;
    // 27 repeats of a ten-character word and a blank give 270 characters, and the last of them is
    // a blank.
    for (int i = 0; i < 27; ++i)
        words += "abcdefghi ";
    // The 23 x's bring the first case to 293 characters. The last blank within 280 is at index
    // 269, so the first line holds 269 characters and the x's go on a line of their own. A blank
    // at exactly index 280 splits 280 and 12, while a text of exactly 280 characters stays whole.
    const struct {
        std::string description;
        std::vector<std::string> lines;
    } cases[] = {
        // 293 characters, what the creation window lets a player type: cut at the last blank that fits.
        {words + std::string(23, 'x'), {words.substr(0, 269), std::string(23, 'x')}},
        {std::string(280, 'f') + " " + std::string(12, 'g'), {std::string(280, 'f'), std::string(12, 'g')}},
        {std::string(293, 'd'), {std::string(280, 'd'), std::string(13, 'd')}}, // no blank: cut where the line is full
        {std::string(280, 'e'), {std::string(280, 'e')}},
    };
    for (const auto& c : cases) {
        // Each case sets a new description for Bob before Ann clicks on him, so the cases do not
        // depend on each other.
        h.Say(bob, "\\DESC " + c.description);
        h.Say(ann, "LCK25,24");
        std::vector<std::string> shown = {"@You see Bob.~190~190~190~0"};
        for (const std::string& line : c.lines)
            shown.push_back("@" + line + "~190~190~190~0");
        // The description's length tells which case failed.
        EXPECT_EQ(h.Take(ann), shown) << c.description.size();
    }
}

} // namespace
} // namespace veyra::devserver::test
