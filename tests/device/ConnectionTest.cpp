#include "DeviceFixture.h"
#include "DeviceModel.h"
#include "ModelIdentify.h"
#include "Texts.h"

namespace {

TEST(ModelIdentifyTest, PrefixesInTableOrder)
{
    const std::vector<std::pair<const char*, int>> cases{
        {"LQ310", 1}, {"LQ310-H", 1}, {"LQ311", 2}, {"LQ310B", 3}, {"LQ310B-H", 3},
        {"LQ313", 4}, {"LQ4720", 5},  {"LQ535", 6}, {"LQ6000", 7}, {"LQ999", 0},
        {"lq310", 0}, {"XLQ310", 0},  {"LQ31", 0},  {"", 0}};
    for (const auto& [product, model] : cases) {
        EXPECT_EQ(IdentifyModel(product), model) << product;
    }
}

using ConnectionTest = DeviceFixture;

TEST_F(ConnectionTest, ScanKeepsOnlyLqProductsWithTheirEnumerationIndex)
{
    backend.Add("USB Keyboard");
    backend.Add("XLQ310");
    backend.Add("LQ4720");
    backend.Add("LQ310").ProductReadable = false;
    link.Scan();
    ASSERT_EQ(link.DeviceList.size(), 1u);
    EXPECT_EQ(link.DeviceList[0].index, 2);

    ASSERT_TRUE(controller.Connect());
    EXPECT_EQ(ui.Count("select"), 0) << "one instrument is taken without asking";
    EXPECT_EQ(state.DevType, DeviceLQ4720);
    ASSERT_TRUE(controller.ReadStatus());
    EXPECT_EQ(link.DevicePath(), Sim(2).Path());
}

TEST_F(ConnectionTest, SeveralInstrumentsAreOfferedInOrderAndTheChoiceIsOpened)
{
    ConnectTo({"LQ310", "LQ535", "LQ6000"}, 1);
    EXPECT_EQ(ui.offeredNames, (std::vector<std::string>{"LQ310", "LQ535", "LQ6000"}));
    EXPECT_EQ(link.SelectedIndex, 1);
    EXPECT_EQ(link.ProductName, "LQ535");
    EXPECT_EQ(state.DevType, DeviceLQ535);
}

TEST_F(ConnectionTest, EveryModelAndTheUnknownOneConnectAndReadTheirParameters)
{
    for (const std::string& product : AllProducts()) {
        backend.Add(product);
    }
    for (std::size_t i = 0; i < AllProducts().size(); ++i) {
        SCOPED_TRACE(AllProducts()[i]);
        ui.selection = static_cast<int>(i);
        ui.Clear();
        EXPECT_EQ(controller.OnConnect(), CommandResult::Done);
        EXPECT_EQ(state.DevType, IdentifyModel(AllProducts()[i]));
        EXPECT_TRUE(state.StatusValid);
        EXPECT_EQ(+state.TestCtrl.SettingParam.TotalRec, +Sim(i).Setting.TotalRec);
        EXPECT_EQ(+state.TestCtrl.RecordParam.TestRec, +Sim(i).Record.TestRec);
        EXPECT_FALSE(ui.lists[0].TotalRecText.empty());
        EXPECT_EQ(ui.messages.back().second, Text(TextId::DeviceConnected));
        EXPECT_EQ(ui.Count("UpdataControl"), 1);
    }
}

TEST_F(ConnectionTest, NoInstrumentOrACancelledChoiceLeavesNoDevice)
{
    EXPECT_EQ(controller.OnConnect(), CommandResult::Failed);
    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceNotFound)));
    EXPECT_EQ(ui.Count("UpdataControl"), 1);

    backend.Add("LQ310");
    backend.Add("LQ311");
    state.DevType = DeviceLQ311;
    ui.Clear();
    ui.selection.reset();
    EXPECT_EQ(controller.OnConnect(), CommandResult::Failed);
    EXPECT_FALSE(link.Connected);
    EXPECT_EQ(link.SelectedIndex, -1);
    EXPECT_EQ(state.DevType, DeviceNone);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].first, MessageKind::Warning);
    EXPECT_EQ(backend.OpenCount(), 0);
}

TEST_F(ConnectionTest, ConnectSwitchesBackToTheLiveView)
{
    backend.Add("LQ310");
    ui.liveShown = false;
    controller.OnConnect();
    EXPECT_EQ(ui.Count("show-live"), 1);
}

TEST_F(ConnectionTest, DisconnectKeepsTheModelAndEnablingFollowsTheState)
{
    const std::vector<int> whileConnected{CmdDisconnect, CmdReadParameters, CmdSetTime,
                                          CmdDataDownload, CmdRefresh};
    EXPECT_TRUE(controller.IsCommandEnabled(CmdConnect));
    for (int id : whileConnected) {
        EXPECT_FALSE(controller.IsCommandEnabled(id)) << id;
    }
    ConnectTo({"LQ313"});
    EXPECT_FALSE(controller.IsCommandEnabled(CmdConnect));
    for (int id : whileConnected) {
        EXPECT_TRUE(controller.IsCommandEnabled(id)) << id;
    }
    EXPECT_FALSE(controller.IsCommandEnabled(CmdSetParameters)) << "no status yet";
    controller.OnRefresh();
    EXPECT_TRUE(controller.IsCommandEnabled(CmdSetParameters));

    controller.OnDisconnect();
    EXPECT_FALSE(link.Connected);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(state.StatusValid);
    EXPECT_EQ(link.SelectedIndex, -1);
    EXPECT_EQ(state.DevType, DeviceLQ313);
    EXPECT_EQ(backend.OpenHandles(), 0);
    EXPECT_EQ(controller.OnRefresh(), CommandResult::NotConnected);
}

} // namespace
