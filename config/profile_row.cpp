/*
 * Paints the row in two steps: the style draws the check box with its text removed, then the text
 * is drawn separately from the left edge.
 */
#include "config/profile_row.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ProfileRow::ProfileRow(const QString& file_name, QWidget* parent) : QCheckBox(file_name, parent) {
  // Right to left puts the box at the right end; the text is drawn at the left end below.
  setLayoutDirection(Qt::RightToLeft);
  setAccessibleName(file_name);
  setChecked(true);
}

void ProfileRow::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString text = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_CheckBox, option);
  QRect area = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
  // Widening the contents area to the left edge gives the name the whole width up to the box.
  area.setLeft(0);
  // AlignAbsolute keeps AlignLeft from being mirrored by the right-to-left layout set in the
  // constructor.
  style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
                        palette(), isEnabled(), text, QPalette::WindowText);
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = area;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

bool ProfileRow::hitButton(const QPoint& pos) const { return rect().contains(pos); }
