// Resolution scaling and the client window's rectangles.
#include "ui/layout.h"

#include "client/client_state.h"
#include "ui/client_widgets.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <string>
#include <vector>

// Stands outside the unnamed namespace, beside LayoutRect itself, because GoogleTest finds it
// through the namespace of the argument's type.
void PrintTo(const LayoutRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}

namespace {

// Read in main before the application exists.
int dpi_x_without_screen = 0;
int dpi_y_without_screen = 0;

struct ScaleCase {
  const char* description;
  int n;
  int dpi;
  int expected;
};

class Scaling : public testing::TestWithParam<ScaleCase> {};

// The design resolution is 96, so the exact value is n * dpi / 96: 3 at 120 is 3.75 and gives 4, 1
// at 120 is 1.25 and gives 1, 1 at 144 is 1.5 and gives 2. With the -1 of a missing screen, 150 is
// -1.56 and gives -1, not -2.
TEST_P(Scaling, RoundsToTheNearestPixelHalvesUp) {
  EXPECT_EQ(scale_by_dpi(GetParam().n, GetParam().dpi), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dpi, Scaling,
    testing::ValuesIn(std::vector<ScaleCase>{
        {"SameAtDesignDpi", 20, 96, 20},   {"Doubles", 70, 192, 140},
        {"HalfGoesUp", 1, 144, 2},          {"BelowHalfGoesDown", 1, 120, 1},
        {"ThreeQuartersGoesUp", 3, 120, 4}, {"ZeroStaysZero", 0, 192, 0},
        {"NoScreenGivesZero", 20, -1, 0},   {"NoScreenLargeGoesNegative", 150, -1, -1}}),
    [](const auto& info) { return std::string(info.param.description); });

struct LayoutCase {
  const char* description;
  int width, height, dpi;
  // Filled by position in the table, so the rectangles there must follow the order of
  // ClientLayout's fields.
  ClientLayout expected;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

// At 96 dpi each gap is one pixel and positions are worked from the right and bottom edges. The
// nick list starts at 240 - 1 - 70 = 169, which leaves 167 for the view beside it; the Send button
// starts at 240 - 1 - 40 = 199.
TEST_P(Layout, PlacesEveryChild) {
  const LayoutCase& c = GetParam();
  const ClientLayout got = client_layout_compute(c.width, c.height, c.dpi, c.dpi);
  EXPECT_EQ(got.tabs_rect, c.expected.tabs_rect);
  EXPECT_EQ(got.close_rect, c.expected.close_rect);
  EXPECT_EQ(got.view_rect, c.expected.view_rect);
  EXPECT_EQ(got.view_beside_list_rect, c.expected.view_beside_list_rect);
  EXPECT_EQ(got.nick_list_rect, c.expected.nick_list_rect);
  EXPECT_EQ(got.input_rect, c.expected.input_rect);
  EXPECT_EQ(got.send_rect, c.expected.send_rect);
  EXPECT_EQ(got.tab_list_rect, c.expected.tab_list_rect);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Layout,
    testing::ValuesIn(std::vector<LayoutCase>{
        {"Handheld96Dpi", 240, 268, 96,
         {{1, 1, 196, 20}, {219, 1, 20, 20}, {1, 22, 238, 224}, {1, 22, 167, 224},
          {169, 22, 70, 224}, {1, 247, 197, 20}, {199, 247, 40, 20}, {198, 1, 20, 20}}},
        {"Handheld192DpiDoubles", 480, 536, 192,
         {{2, 2, 392, 40}, {438, 2, 40, 40}, {2, 44, 476, 448}, {2, 44, 334, 448},
          {338, 44, 140, 448}, {2, 494, 394, 40}, {398, 494, 80, 40}, {396, 2, 40, 40}}}}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(Layout, AxesScaleSeparately) {
  // The margin follows the horizontal resolution, the Send button's width the vertical one.
  const ClientLayout got = client_layout_compute(240, 268, 96, 192);
  // Only the vertical resolution is doubled, so the row is 40 high but its margin stays 1. The
  // Send button becomes 80 wide and starts at 240 - 1 - 80 = 159; the nick list starts at 1 + 40 +
  // 1 = 42.
  EXPECT_EQ(got.tabs_rect, (LayoutRect{1, 1, 196, 40}));
  EXPECT_EQ(got.send_rect, (LayoutRect{159, 227, 80, 40}));
  EXPECT_EQ(got.nick_list_rect, (LayoutRect{169, 42, 70, 184}));
}

// The tab row grows to what its font needs; the message views start below it and the input row
// stays at the bottom.
TEST(Layout, TallerTabRowPushesTheViewsDown) {
  const ClientLayout got = client_layout_compute(240, 268, 96, 96, 27);
  EXPECT_EQ(got.tabs_rect, (LayoutRect{1, 1, 196, 27}));
  EXPECT_EQ(got.tab_list_rect, (LayoutRect{198, 1, 20, 27}));
  EXPECT_EQ(got.close_rect, (LayoutRect{219, 1, 20, 27}));
  // The view starts at 1 + 27 + 1 = 29 and ends one pixel above the input row at 247, so its
  // height is 217.
  EXPECT_EQ(got.view_rect, (LayoutRect{1, 29, 238, 217}));
  EXPECT_EQ(got.nick_list_rect, (LayoutRect{169, 29, 70, 217}));
  EXPECT_EQ(got.input_rect, (LayoutRect{1, 247, 197, 20}));
  EXPECT_EQ(client_layout_compute(240, 268, 96, 96, 12), client_layout_compute(240, 268, 96, 96))
      << "never lower than the design's row";
}

// The client state and the widgets record are shared by the whole process, so both are reset
// before and after each test.
class StateLayout : public testing::Test {
protected:
  void SetUp() override {
    client_state_reset();
    client_widgets_reset();
  }
  void TearDown() override {
    client_state_reset();
    client_widgets_reset();
  }
};

TEST_F(StateLayout, UpdateUsesTheRecordsResolution) {
  ClientState& state = client_state();
  // A reference to the live record, so the checks after client_layout_update see the new
  // rectangles without fetching them again.
  const ClientLayout& layout = client_widgets().layout;
  EXPECT_EQ(layout, ClientLayout{});  // nothing has a size before the first resize
  state.dpi_x = 192;
  state.dpi_y = 192;
  EXPECT_EQ(scale_x(70), 140);
  EXPECT_EQ(scale_y(20), 40);
  client_layout_update(480, 536);
  EXPECT_EQ(layout, client_layout_compute(480, 536, 192, 192));
  EXPECT_EQ(layout.nick_list_rect.width, 140);
}

TEST_F(StateLayout, ResetRestoresTheStartingRecord) {
  ClientState& state = client_state();
  state.dpi_x = 120;
  state.connected = 1;
  state.led_timer = 5;
  state.view_background = 0x123456;
  state.window_title[0] = u'T';
  client_layout_update(100, 100);
  client_widgets().saved_cursor = QCursor(Qt::WaitCursor);
  client_state_reset();
  client_widgets_reset();
  EXPECT_EQ(state.dpi_x, 0);
  EXPECT_EQ(state.connected.load(), 0);
  EXPECT_EQ(state.led_timer, 0);
  // Some fields do not start at zero: the background goes back to 0x00FFFFFF, so clearing the
  // record to zeros would not be enough.
  EXPECT_EQ(state.view_background, 0x00FFFFFFu);
  EXPECT_EQ(state.default_text_colour, 0u);
  EXPECT_EQ(state.window_title[0], u'\0');
  EXPECT_EQ(client_widgets().layout, ClientLayout{});
  EXPECT_FALSE(client_widgets().saved_cursor.has_value());
}

// Checks values that main stored earlier, because by the time a test runs the application and its
// screen exist.
TEST(ScreenDpi, IsMinusOneWithoutAScreen) {
  EXPECT_EQ(dpi_x_without_screen, -1);
  EXPECT_EQ(dpi_y_without_screen, -1);
}

TEST(ScreenDpi, ReadsThePrimaryScreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen_dpi_x(), qRound(screen->logicalDotsPerInchX()));
  EXPECT_EQ(screen_dpi_y(), qRound(screen->logicalDotsPerInchY()));
  EXPECT_GT(screen_dpi_x(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Without an application there is no screen to read.
  dpi_x_without_screen = screen_dpi_x();
  dpi_y_without_screen = screen_dpi_y();
  // Has to be set before the application is constructed, which is when Qt picks its platform
  // plugin. A value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
