// The template dialog: controls in dialog units, the procedure's hooks, the scroll bar.
#include "platform/dialog_builder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "platform/dialog_columns.h"
#include "platform/dialog_controls.h"

namespace {

// x * numerator / denominator rounded to the nearest, as the handheld's MulDiv does.
int mul_div(int x, int numerator, int denominator) {
  // The product is taken in 64 bits so it cannot overflow before the division. Halves round away
  // from zero on both sides: with a factor of 6 / 4, 7 units give (42 + 2) / 4 = 11 and -7 give
  // -11.
  const long long product = static_cast<long long>(x) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

// -1 marks an action the procedure is not told about. SCROLL_THUMB_POSITION and SCROLL_END never
// come from here; the sliderReleased handler sends them.
int scroll_code_of(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SCROLL_LINE_UP;
    case QAbstractSlider::SliderSingleStepAdd: return SCROLL_LINE_DOWN;
    case QAbstractSlider::SliderPageStepSub: return SCROLL_PAGE_UP;
    case QAbstractSlider::SliderPageStepAdd: return SCROLL_PAGE_DOWN;
    case QAbstractSlider::SliderToMinimum: return SCROLL_TOP;
    case QAbstractSlider::SliderToMaximum: return SCROLL_BOTTOM;
    case QAbstractSlider::SliderMove: return SCROLL_THUMB_TRACK;
    default: return -1;
  }
}

// The label that names a field: a static text on the field's row, left of it, nearest first.
const DialogControl* label_for(const DialogControl& field, std::span<const DialogControl> all) {
  // Rows match only on exactly equal y, in dialog units. Of two labels at the same x the earlier
  // one wins. The result points into all, which lets createControls turn it into an index.
  const DialogControl* best = nullptr;
  for (const DialogControl& c : all) {
    if (c.kind != ControlKind::Static || !c.text || c.y != field.y || c.x >= field.x) continue;
    if (!best || c.x > best->x) best = &c;
  }
  return best;
}

bool is_field(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::MaskedEdit ||
         kind == ControlKind::NumberEdit || kind == ControlKind::DropDown;
}

}  // namespace

int dialog_units_to_pixels_x(int units, const QFontMetrics& metrics) {
  return mul_div(units, metrics.averageCharWidth(), 4);
}

int dialog_units_to_pixels_y(int units, const QFontMetrics& metrics) {
  return mul_div(units, metrics.height(), 8);
}

void DialogProcedure::close(TemplateDialog& dialog) { dialog.end(0); }

// Ignoring the request leaves the bar still, because onScrollAction has already put it back.
void DialogProcedure::verticalScroll(TemplateDialog&, int, int) {}

// form and procedure are held by reference, so both must outlive the dialog.
TemplateDialog::TemplateDialog(const DialogTemplate& form, DialogProcedure& procedure,
                               QWidget* parent)
    : QDialog(parent), form_(form), procedure_(procedure) {
  setModal(true);
  QFont font(QString::fromUtf8(form.font_name), form.point_size);
  setFont(font);
  // The two measures must be stored before createControls and sizeDialog, whose unit conversions
  // read them.
  const QFontMetrics metrics(font);
  average_char_width_ = metrics.averageCharWidth();
  char_height_ = metrics.height();
  if (form.caption) setWindowTitle(QString::fromUtf8(form.caption));
  if (!(form.style & DIALOG_SYSMENU) && !(form.style & DIALOG_CAPTION_OK))
    setWindowFlag(Qt::WindowCloseButtonHint, false);

  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  outer_->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("dialog_content"));
  row->addWidget(content_, 1);
  if (form.style & DIALOG_VSCROLL) {
    scroll_bar_ = new QScrollBar(Qt::Vertical, this);
    connect(scroll_bar_, &QAbstractSlider::actionTriggered, this, &TemplateDialog::onScrollAction);
    // Letting go of the thumb is no slider action, so it needs its own connection. The final
    // position is reported before the end of the scroll.
    connect(scroll_bar_, &QAbstractSlider::sliderReleased, this, [this] {
      procedure_.verticalScroll(*this, SCROLL_THUMB_POSITION, scroll_bar_->sliderPosition());
      procedure_.verticalScroll(*this, SCROLL_END, 0);
    });
    row->addWidget(scroll_bar_);
  }
  outer_->addLayout(row, 1);
  // Must come before sizeDialog, which adds the extra_width_ found here.
  createControls();
  sizeDialog();
}

TemplateDialog::~TemplateDialog() = default;

void TemplateDialog::createControls() {
  std::vector<QRect> rects;
  rects.reserve(form_.controls.size());
  for (const DialogControl& c : form_.controls)
    rects.emplace_back(unitsToPixelsX(c.x), unitsToPixelsY(c.y), unitsToPixelsX(c.cx),
                       unitsToPixelsY(c.cy));
  // All rectangles must exist by now, since widening one column shifts or stretches controls
  // anywhere in the template. rects is changed in place.
  extra_width_ = widen_label_columns(form_.controls, rects, QFontMetrics(font()));
  // The widening is part of the minimum width, so stretchControls does not take it for growth.
  content_->setMinimumSize(unitsToPixelsX(form_.cx) + extra_width_, 0);
  std::vector<QWidget*> created;
  created.reserve(form_.controls.size());
  for (std::size_t i = 0; i < form_.controls.size(); ++i) {
    const DialogControl& c = form_.controls[i];
    QWidget* widget = dialog_control_create(c, content_);
    widget->setGeometry(rects[i]);
    // If an id occurs twice, control() finds the later widget.
    if (c.id != CONTROL_NO_ID) controls_.insert(c.id, widget);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      const int id = c.id;
      // clicked comes from a press, not from setChecked, so a procedure can fill in check boxes
      // during init without receiving commands.
      connect(button, &QAbstractButton::clicked, this, [this, id] { procedure_.command(*this, id); });
    }
    created.push_back(widget);
  }
  // Saved after the widening. Both vectors keep the order of form_.controls, and stretchControls
  // uses one index for all three.
  template_rects_ = rects;
  widgets_ = created;
  // A field is named by its label, and the label points at it, so screen readers say which
  // setting a box holds.
  for (std::size_t i = 0; i < created.size(); ++i) {
    const DialogControl& c = form_.controls[i];
    const DialogControl* label = is_field(c.kind) ? label_for(c, form_.controls) : nullptr;
    if (!label) continue;
    created[i]->setAccessibleName(QString::fromUtf8(label->text));
    // Widgets were created in template order, so the label's offset in the controls is also its
    // widget's index.
    if (auto* label_widget = qobject_cast<QLabel*>(created[label - form_.controls.data()]))
      label_widget->setBuddy(created[i]);
  }
}

void TemplateDialog::sizeDialog() {
  QSize size(unitsToPixelsX(form_.cx) + extra_width_, unitsToPixelsY(form_.cy));
  if (scroll_bar_) size.rwidth() += scroll_bar_->sizeHint().width();
  // Replaces the size worked out above; without a parent the template's size stands. The screen
  // bound comes last so that it limits either one.
  if ((form_.style & DIALOG_FULLSCREEN) && parentWidget()) size = parentWidget()->window()->size();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableSize());
  resize(size);
}

QWidget* TemplateDialog::control(int id) const { return controls_.value(id).data(); }

int TemplateDialog::unitsToPixelsX(int units) const {
  return mul_div(units, average_char_width_, 4);
}

int TemplateDialog::unitsToPixelsY(int units) const { return mul_div(units, char_height_, 8); }

// Calls done() directly: going through reject() would hand control back to the procedure, whose
// default close() calls end() again.
void TemplateDialog::end(int result) { QDialog::done(result); }

void TemplateDialog::setScrollRange(int minimum, int maximum) {
  if (scroll_bar_) scroll_bar_->setRange(minimum, maximum);
}

void TemplateDialog::setScrollPosition(int position) {
  if (scroll_bar_) scroll_bar_->setValue(position);
}

int TemplateDialog::scrollPosition() const { return scroll_bar_ ? scroll_bar_->value() : 0; }

// Moves the children themselves: QWidget::scroll does nothing while the dialog is hidden, and the
// procedure may scroll before the dialog is first shown.
void TemplateDialog::scrollContent(int dy) {
  // Direct children only, since nested widgets already move with their parent.
  for (QWidget* child : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->move(child->pos() + QPoint(0, dy));
  content_->update();
}

void TemplateDialog::setBottomBar(QWidget* bar) {
  bar->setParent(this);
  // The row above has the stretch factor, so the bar keeps its preferred height and the content
  // gives up the room.
  outer_->addWidget(bar);
  bar->show();
}

void TemplateDialog::placeAtCentre() {
  if (!(form_.style & DIALOG_CENTRED)) return;
  const QWidget* anchor = parentWidget() ? parentWidget()->window() : nullptr;
  const QRect area = anchor ? anchor->geometry()
                            : (QGuiApplication::primaryScreen()
                                   ? QGuiApplication::primaryScreen()->availableGeometry()
                                   : QRect());
  // With the area's centre at (400, 300) and a 200 x 100 dialog, whose own centre is (99, 49), the
  // corner goes to (301, 251). With neither parent nor screen the area is invalid and the dialog
  // is not moved.
  if (area.isValid()) move(area.center() - rect().center());
}

int TemplateDialog::exec() {
  // init comes before the centring, so a size it sets is taken into account.
  procedure_.init(*this);
  placeAtCentre();
  return QDialog::exec();
}

void TemplateDialog::showModeless() {
  // The constructor made the dialog modal; this has to be undone before show().
  setModal(false);
  procedure_.init(*this);
  placeAtCentre();
  show();
}

void TemplateDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  stretchControls();
}

// A stretching control takes what the content has grown beyond the template's size; controls
// that start below it keep their distance from the bottom edge.
void TemplateDialog::stretchControls() {
  // Clamped at 0: a content area smaller than the template never shrinks a control below its
  // template size.
  const int extra_width = std::max(0, content_->width() - content_->minimumWidth());
  const int extra_height = std::max(0, content_->height() - unitsToPixelsY(form_.cy));
  for (std::size_t i = 0; i < form_.controls.size(); ++i) {
    if (!form_.controls[i].stretches) continue;
    // Grown from the template's rectangle, not the current one, so repeated resizes do not add up.
    const QRect grown = template_rects_[i].adjusted(0, 0, extra_width, extra_height);
    // QRect::bottom() is top + height - 1: under a stretching control at y 10 and 20 high, bottom
    // is 29 and a control at 30 moves down. Those beside or above it stay.
    for (std::size_t j = 0; j < widgets_.size(); ++j) {
      if (j == i)
        widgets_[j]->setGeometry(grown);
      else if (template_rects_[j].top() > template_rects_[i].bottom())
        widgets_[j]->move(template_rects_[j].topLeft() + QPoint(0, extra_height));
    }
  }
}

// The handheld's title-bar OK button is the only way out of such a dialog; here the title bar's
// close button and Escape take its place and send its command.
void TemplateDialog::reject() {
  // Neither branch calls QDialog::reject(), so the dialog stays open until the procedure calls
  // end().
  if (form_.style & DIALOG_CAPTION_OK)
    procedure_.command(*this, CMD_OK);
  else
    procedure_.close(*this);
}

void TemplateDialog::onScrollAction(int action) {
  const int code = scroll_code_of(action);
  // Qt has moved the slider position but not yet the value, so this must be read before the reset.
  // At value 10 with a step of 1, a line down reads 11, the bar returns to 10, and the procedure
  // receives SCROLL_LINE_DOWN with 11.
  const int requested = scroll_bar_->sliderPosition();
  // The procedure decides where the bar goes; undo the bar's own step first.
  scroll_bar_->setSliderPosition(scroll_bar_->value());
  if (code >= 0) procedure_.verticalScroll(*this, code, requested);
}

int run_template_dialog(int id, DialogProcedure& procedure, QWidget* parent) {
  const DialogTemplate* form = resource_dialog(id);
  if (!form) return -1;
  // The dialog and its controls are destroyed on return, so the procedure must read what it needs
  // from them during its callbacks.
  TemplateDialog dialog(*form, procedure, parent);
  return dialog.exec();
}
