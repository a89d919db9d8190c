// The message boxes that the connection flows and the receive thread ask of the client window:
// what each box offers and says, what its answers mean, and that nothing is asked once the
// window is gone.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "qt_test_support.h"
#include "ui/client_widgets.h"
#include "ui/window_requests.h"

using namespace Qt::StringLiterals;

namespace {

// What a box showed: its owner, icon, buttons, caption, text and the button Enter presses.
struct SeenBox {
  QWidget* owner = nullptr;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QString caption;
  QString text;
  QString default_button;  // empty when the box was given none
};

// Records the next box and answers it with the button of that text, or closes it for an empty one.
void answer_box(SeenBox* seen, const QString& answer) {
  when_modal_shows([seen, answer](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen->owner = box->parentWidget();
      seen->icon = box->icon();
      seen->buttons = box->standardButtons();
      seen->caption = box->windowTitle();
      seen->text = box->text();
      if (box->defaultButton() != nullptr)
        seen->default_button = box->defaultButton()->text().remove(u'&');
    }
    if (QAbstractButton* button = answer.isEmpty() ? nullptr : find_button(modal, answer))
      button->click();
    else
      modal->close();
  });
}

class WindowRequests : public testing::Test {
 protected:
  void SetUp() override {
    client_widgets_reset();
    window_ = std::make_unique<QWidget>();
    window_->show();
    client_widgets().window = window_.get();
  }
  void TearDown() override {
    window_.reset();
    client_widgets_reset();
  }

  std::unique_ptr<QWidget> window_;
};

struct QuestionCase {
  const char* description;
  QuestionDefault enter;
  const char* answer;  // the button clicked; empty: the box is closed without one
  bool yes;
  const char* default_button;
};

void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.description; }

const QuestionCase kQuestionCases[] = {
    {"YesWhereEnterSaysNo", QuestionDefault::No, "Yes", true, "No"},
    {"NoWhereEnterSaysNo", QuestionDefault::No, "No", false, "No"},
    {"YesWithTheBoxsOwnDefault", QuestionDefault::Box, "Yes", true, ""},
    {"ClosedWithoutAButtonSaysNo", QuestionDefault::Box, "", false, ""},
};

class WindowQuestion : public WindowRequests,
                       public testing::WithParamInterface<QuestionCase> {};

TEST_P(WindowQuestion, OffersYesAndNoUnderItsCaption) {
  const QuestionCase& c = GetParam();
  SeenBox seen;
  answer_box(&seen, QString::fromUtf8(c.answer));
  EXPECT_EQ(window_ask(u"Do you really want to reconnect?"_s, u"Reconnect"_s, c.enter), c.yes);
  EXPECT_EQ(seen.owner, window_.get());
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(seen.caption, u"Reconnect"_s);
  EXPECT_EQ(seen.text, u"Do you really want to reconnect?"_s);
  EXPECT_EQ(seen.default_button, QString::fromUtf8(c.default_button));
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowQuestion, testing::ValuesIn(kQuestionCases),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(WindowRequests, AnErrorHasOnlyOkUnderTheProgramsName) {
  SeenBox seen;
  answer_box(&seen, u"OK"_s);
  window_tell_error(u"Config file is invalid."_s);
  EXPECT_EQ(seen.owner, window_.get());
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_EQ(seen.caption, message_box_default_caption());
  EXPECT_EQ(seen.text, u"Config file is invalid."_s);
}

// The call queued for the window comes after what was posted before it.
TEST_F(WindowRequests, AQueuedCallRunsAfterWhatIsPending) {
  std::vector<std::string> order;
  QMetaObject::invokeMethod(qApp, [&order] { order.push_back("earlier"); }, Qt::QueuedConnection);
  window_queue([&order] { order.push_back("queued"); });
  order.push_back("now");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"now", "earlier", "queued"}));
}

// A call posted beside it shows that the queue was worked off.
TEST_F(WindowRequests, AQueuedCallIsDroppedWhenTheWindowGoesFirst) {
  bool queued_ran = false;
  bool control_ran = false;
  window_queue([&queued_ran] { queued_ran = true; });
  QMetaObject::invokeMethod(qApp, [&control_ran] { control_ran = true; }, Qt::QueuedConnection);
  window_.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(control_ran);
  EXPECT_FALSE(queued_ran);
}

// A question queued before the window closed comes when nobody is left to answer it.
TEST_F(WindowRequests, NothingIsAskedOnceTheWindowIsGone) {
  window_.reset();
  bool shown = false;
  constexpr int kWatch = 300;
  when_modal_shows(
      [&shown](QWidget* modal) {
        shown = true;
        modal->close();
      },
      kWatch);
  EXPECT_FALSE(window_ask(u"Trust it?"_s, u"Untrusted"_s, QuestionDefault::Box));
  window_tell_error(u"Profile not saved."_s);
  // A box would have blocked either call until the watcher closed it; the wait outlasts the
  // watcher, which holds on to shown.
  QTest::qWait(kWatch + 100);
  EXPECT_FALSE(shown);
}

}  // namespace
