#include "ui/profile_row.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ProfileRow::ProfileRow(const QString& file_name, QWidget* parent) : QCheckBox(file_name, parent) {
  // Right to left puts the box at the right end; the text is drawn at the left end below.
  setLayoutDirection(Qt::RightToLeft);
  setAccessibleName(file_name);
  setToolTip(file_name);
  setChecked(true);
}

QRect ProfileRow::nameRect() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  QRect area = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
  area.setLeft(0);
  return area;
}

// Elided in the middle: long names tend to share their beginning ("libera-chat-...") and to
// differ near the end, so the end must stay in sight.
QString ProfileRow::shownName() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, nameRect().width());
}

void ProfileRow::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  painter.drawControl(QStyle::CE_CheckBox, option);
  const QRect area = nameRect();
  style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
                        palette(), isEnabled(), shownName(), QPalette::WindowText);
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = area;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

bool ProfileRow::hitButton(const QPoint& pos) const { return rect().contains(pos); }
