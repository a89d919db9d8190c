// Every text fits its control in the desktop font: the dialog templates' labels, check boxes,
// buttons and group captions, the soft keys, the list rows and the profile manager's rows. CTest
// runs this twice, at the screen's 96 dpi and with the fonts and the screen at 192 dpi.
#include "client/client_state.h"
#include "config/module_path.h"
#include "ui/profile_manager.h"
#include "ui/profile_row.h"
#include "platform/dialog_builder.h"
#include "platform/list_box.h"
#include "platform/soft_key_bar.h"
#include "platform/tab_control.h"
#include "resources/resources.h"
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What CTest started this run for; the run at 192 dpi must really have its fonts at 192 dpi.
int dpi_of_this_run() {
  const char* wanted = std::getenv("TARNWICK_TEST_DPI");
  return wanted != nullptr ? std::atoi(wanted) : 96;
}

std::string describe(const QWidget* control, const QString& text) {
  return (control->metaObject()->className() + QStringLiteral(" \"") + text + u'"').toStdString();
}

// The room a control leaves its text, and the text.
struct TextRoom {
  QRect room;
  QString text;
  bool wraps = false;
};

TextRoom room_of(const QLabel* label) {
  return {label->contentsRect(), label->text(), label->wordWrap()};
}

TextRoom room_of(const QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  return {box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box), box->text()};
}

TextRoom room_of(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  if (button->isFlat()) option.features |= QStyleOptionButton::Flat;
  return {button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button),
          button->text()};
}

// A group box's caption runs along its top edge, over the frame.
TextRoom room_of(const QGroupBox* group) {
  return {QRect(0, 0, group->width(), group->height()), group->title()};
}

void expect_fits(const QWidget* control, const TextRoom& room) {
  if (room.text.isEmpty()) return;
  const QFontMetrics metrics = control->fontMetrics();
  const int flags = room.wraps ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine);
  const QRect needed =
      metrics.boundingRect(QRect(0, 0, room.room.width(), INT_MAX / 2), flags, room.text);
  EXPECT_LE(needed.height(), room.room.height()) << describe(control, room.text) << " too low";
  const int width = room.wraps ? needed.width() : metrics.horizontalAdvance(room.text);
  EXPECT_LE(width, room.room.width()) << describe(control, room.text) << " too narrow";
}

void expect_every_text_fits(const QWidget* parent) {
  for (const QLabel* label : parent->findChildren<QLabel*>())
    if (label->pixmap().isNull()) expect_fits(label, room_of(label));
  for (const QCheckBox* box : parent->findChildren<QCheckBox*>()) {
    if (const auto* row = qobject_cast<const ProfileRow*>(box))
      expect_fits(row, {row->nameRect(), row->shownName()});
    else
      expect_fits(box, room_of(box));
  }
  for (const QPushButton* button : parent->findChildren<QPushButton*>())
    expect_fits(button, room_of(button));
  for (const QGroupBox* group : parent->findChildren<QGroupBox*>())
    expect_fits(group, room_of(group));
}

class TextFit : public ::testing::Test {
protected:
  void SetUp() override {
    client_state_reset();
    client_state().dpi_x = screen_dpi_x();
    client_state().dpi_y = screen_dpi_y();
  }
  void TearDown() override { client_state_reset(); }
};

TEST_F(TextFit, TheFontsAndTheScreenHaveTheDpiOfThisRun) {
  EXPECT_EQ(screen_dpi_x(), dpi_of_this_run());
  EXPECT_EQ(screen_dpi_y(), dpi_of_this_run());
  // The desktop font grows with the resolution, as on a real 192-dpi screen.
  const int nine_points = QFontMetrics(QFont(QStringLiteral("DejaVu Sans"), 9)).height();
  EXPECT_GE(nine_points, 12 * dpi_of_this_run() / 96);
}

class NoProcedure : public DialogProcedure {
public:
  void init(TemplateDialog&) override {}
  void command(TemplateDialog&, int) override {}
};

class DialogFit : public TextFit, public ::testing::WithParamInterface<int> {};

TEST_P(DialogFit, EveryLabelHoldsItsText) {
  const DialogTemplate* form = resource_dialog(GetParam());
  ASSERT_NE(form, nullptr);
  NoProcedure procedure;
  TemplateDialog dialog(*form, procedure, nullptr);
  expect_every_text_fits(&dialog);
}

// A label's widening moves the boxes on its right by as much, so no label runs into its box.
TEST_P(DialogFit, LabelsEndBeforeTheirBoxes) {
  NoProcedure procedure;
  TemplateDialog dialog(*resource_dialog(GetParam()), procedure, nullptr);
  for (const DialogControl& c : dialog.form().controls) {
    QWidget* field = dialog.control(c.id);
    if (field == nullptr || c.kind == ControlKind::Static || c.cx == 0) continue;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->buddy() == field) {
        EXPECT_LE(label->geometry().right(), field->geometry().left()) << c.id;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, DialogFit,
                         ::testing::Values(kAboutDialog, kPromptDialog, kPreferencesDialog,
                                           kChannelListDialog),
                         [](const auto& info) { return std::to_string(info.param); });

// The channel list opens at its template's size, which must fit the handheld's screen below its
// title and soft-key bars (240 x 268 at 96 dpi), every control inside it.
TEST_F(TextFit, TheChannelListFitsTheHandheldScreen) {
  NoProcedure procedure;
  TemplateDialog dialog(*resource_dialog(kChannelListDialog), procedure, nullptr);
  const QSize screen(240 * dpi_of_this_run() / 96, 268 * dpi_of_this_run() / 96);
  EXPECT_LE(dialog.width(), screen.width());
  EXPECT_LE(dialog.height(), screen.height());
  for (const DialogControl& c : dialog.form().controls) {
    const QWidget* control = dialog.control(c.id);
    if (control == nullptr || c.hidden) continue;
    EXPECT_TRUE(dialog.rect().contains(control->geometry())) << c.id;
  }
}

// On a larger screen the list takes what the dialog grows by, and the row under it moves down.
TEST_F(TextFit, TheChannelListGrowsWithItsDialog) {
  NoProcedure procedure;
  TemplateDialog dialog(*resource_dialog(kChannelListDialog), procedure, nullptr);
  dialog.show();
  const QRect list = dialog.control(LIST_VIEW_ID)->geometry();
  const QRect join = dialog.control(LIST_JOIN)->geometry();
  dialog.resize(dialog.size() + QSize(200, 150));
  EXPECT_EQ(dialog.control(LIST_VIEW_ID)->geometry(), list.adjusted(0, 0, 200, 150));
  EXPECT_EQ(dialog.control(LIST_JOIN)->geometry(), join.translated(0, 150));
  EXPECT_TRUE(dialog.rect().contains(dialog.control(LIST_CLOSE)->geometry()));
}

class SoftKeyFit : public TextFit, public ::testing::WithParamInterface<int> {};

// The keys sit along the bottom of a main window of the program's starting size.
TEST_P(SoftKeyFit, EveryKeyHoldsItsText) {
  QWidget window;
  window.resize(360, 640);
  SoftKeyBar* bar = SoftKeyBar::create(GetParam(), &window);
  ASSERT_NE(bar, nullptr);
  bar->setGeometry(0, window.height() - bar->barHeight(), window.width(), bar->barHeight());
  window.show();
  ASSERT_GT(bar->keyCount(), 0);
  for (int i = 0; i < bar->keyCount(); ++i) {
    expect_fits(bar->key(i), room_of(bar->key(i)));
    const QRect key = bar->key(i)->geometry();
    EXPECT_TRUE(bar->rect().contains(key))
        << "key " << i << " at " << key.x() << "+" << key.width() << " off a bar of " << bar->width();
  }
}

INSTANTIATE_TEST_SUITE_P(Bars, SoftKeyFit,
                         ::testing::Values(kOfflineMenuBar, kOnlineMenuBar, kOkCancelMenuBar,
                                           kManagerMenuBar, kConnectingMenuBar,
                                           kChangedCertificateMenuBar),
                         [](const auto& info) { return std::to_string(info.param); });

// Tab labels with descenders, highlighted (bold) or not, lie whole in a bar of its own row height.
TEST_F(TextFit, TabLabelsLieWholeInTheTabRow) {
  QWidget window;
  window.resize(360, 640);
  TabControl tabs(&window);
  for (const char* name : {".status", "#grace", "jpgqy"}) tabs.insertItem(tabs.itemCount(), name, nullptr);
  tabs.setHighlighted(2, true);
  tabs.setGeometry(0, 0, window.width(), tabs.rowHeight());
  window.show();
  for (int i = 0; i < tabs.itemCount(); ++i) {
    QFont font = tabs.font();
    font.setBold(tabs.isHighlighted(i));
    const QFontMetrics metrics(font);
    const QRect tab = tabs.tabRect(i);
    EXPECT_GE(tab.height(), metrics.height()) << tabs.itemText(i).toStdString();
    EXPECT_GE(tab.width(), metrics.horizontalAdvance(tabs.itemText(i))) << tabs.itemText(i).toStdString();
    EXPECT_LE(tab.bottom(), tabs.rect().bottom()) << tabs.itemText(i).toStdString();
  }
}

TEST_F(TextFit, ListRowsAreTallEnoughForTheirText) {
  ListBox list;
  list.resize(scale_x(70), scale_y(224));
  for (const char* nick : {"@jpgqy", "+grace", "Bob"}) list.addSorted(nick);
  list.show();
  for (int row = 0; row < list.count(); ++row) {
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    EXPECT_GE(rect.height(), list.fontMetrics().height()) << row;
  }
}

TEST_F(TextFit, AProfileRowIsTallEnoughForItsName) {
  QWidget manager;
  ProfileRow row(QStringLiteral("jpgqy.ini"), &manager);
  row.setGeometry(scale_x(5), scale_y(25), scale_x(180), scale_y(20));
  expect_fits(&row, {row.nameRect(), row.shownName()});
  EXPECT_EQ(row.shownName(), "jpgqy.ini");
}

// Two long names that differ only near their end must not look the same: the middle is elided,
// and the whole name is the row's tool tip.
TEST_F(TextFit, ALongProfileNameIsElidedWithTheWholeNameAsToolTip) {
  QWidget manager;
  const QString first = QStringLiteral("libera-chat-with-a-very-long-profile-name-home.ini");
  const QString second = QStringLiteral("libera-chat-with-a-very-long-profile-name-work.ini");
  ProfileRow home(first, &manager);
  ProfileRow work(second, &manager);
  for (ProfileRow* row : {&home, &work})
    row->setGeometry(scale_x(5), scale_y(25), scale_x(180), scale_y(20));
  for (ProfileRow* row : {&home, &work}) {
    expect_fits(row, {row->nameRect(), row->shownName()});
    EXPECT_TRUE(row->shownName().contains(QChar(0x2026))) << row->shownName().toStdString();
  }
  EXPECT_NE(home.shownName(), work.shownName());
  EXPECT_EQ(home.toolTip(), first);
  EXPECT_EQ(work.toolTip(), second);
  EXPECT_EQ(home.text(), first);  // the profile's file name itself is untouched
}

// The manager as it starts: its labels, its rows (one with a long name) and its soft keys.
TEST_F(TextFit, TheProfileManagerHoldsEveryText) {
  char pattern[] = "/tmp/tarnwick-fit-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  for (const char* name : {"work.ini", "libera-chat-with-a-very-long-profile-name-home.ini"})
    std::ofstream(folder / name) << "[server]\nhost=localhost\n";
  program_module_path_set((folder / "tarnwick").u16string());
  {
    ProfileManager manager;
    manager.resize(360, 640);
    manager.show();
    ASSERT_EQ(manager.rows().size(), 2u);
    expect_every_text_fits(&manager);
  }
  program_module_path_set(u"");
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
