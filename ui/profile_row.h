// One row of the profile manager: a check box whose text (the profile's file name) stands at the
// left end and whose box stands at the right end, so the names line up under "Profiles" and the
// boxes under "Selected". A name too long for the row is drawn with its middle elided, and the
// whole name is the row's tool tip.
#pragma once

#include <QCheckBox>

class ProfileRow : public QCheckBox {
  Q_OBJECT

 public:
  ProfileRow(const QString& file_name, QWidget* parent);

  // Where the name is drawn: from the row's left end to the box.
  QRect nameRect() const;
  // The name as drawn in nameRect; text() stays the whole file name.
  QString shownName() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The whole row toggles the box, the name at its left end included.
  bool hitButton(const QPoint& pos) const override;
};
