/*
 * Keeps a folder's path, kind and level in the list item's data roles and draws the row from them.
 * AddFolderItem writes the roles, FolderPathOf and FolderKindOf read them back, and the delegate's
 * paint turns kind into a picture and level into an indent. The picture strip is made ahead for
 * the list's colours, not while painting.
 */
#include "player/window/dialogs/directory_list.h"

#include <QFontMetrics>
#include <QPainter>

namespace taktor::window {

QListWidgetItem* AddFolderItem(QListWidget* list, const QString& text, const std::string& path,
                               player::PlaceKind kind, int level) {
  // Constructing the item with the list as parent also inserts it, and the list then owns it.
  auto* item = new QListWidgetItem(text, list);
  item->setData(kFolderPathRole, QString::fromStdString(path));
  item->setData(kFolderKindRole, static_cast<int>(kind));
  item->setData(kFolderLevelRole, level);
  item->setToolTip(QString::fromStdString(path));
  return item;
}

std::string FolderPathOf(const QListWidgetItem* item) {
  return item == nullptr ? std::string() : item->data(kFolderPathRole).toString().toStdString();
}

// No item reads as an open folder, to go with the empty path FolderPathOf gives.
player::PlaceKind FolderKindOf(const QListWidgetItem* item) {
  return item == nullptr ? player::kOpenFolder
                         : static_cast<player::PlaceKind>(item->data(kFolderKindRole).toInt());
}

DirectoryItemDelegate::DirectoryItemDelegate(QListWidget* list)
    : QStyledItemDelegate(list), list_(list) {
  RemakePictures();
}

void DirectoryItemDelegate::RemakePictures() {
  // The strip keeps the colours it was made with, so after a palette change this has to be called
  // again.
  const QPalette& palette = list_->palette();
  strip_ = MakePictureStrip(palette.color(QPalette::Base), palette.color(QPalette::Highlight));
}

QSize DirectoryItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex&) const {
  const int height = std::max(QFontMetrics(option.font).height(), strip_.pictureHeight);
  // The viewport's width, not the text's, is used, so a long name does not widen the row.
  return QSize(list_->viewport()->width(), height);
}

void DirectoryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const QFontMetrics metrics(option.font);
  const int indent = metrics.horizontalAdvance(QLatin1Char('8'));
  const int kind = index.data(kFolderKindRole).toInt();
  const int level = index.data(kFolderLevelRole).toInt();
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QPalette& palette = option.palette;
  const QRect rect = option.rect;
  painter->save();
  painter->fillRect(rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
  const QImage& pictures = selected ? strip_.onHighlight : strip_.onWindow;
  // A kind outside the strip leaves the picture out, while the text keeps its place.
  if (!pictures.isNull() && kind >= 0 && kind < kPlacePictureCount) {
    // In a row lower than the picture, the whole picture is squeezed to the row's height.
    const int h = std::min(strip_.pictureHeight, rect.height());
    const QRect source(kind * strip_.pictureWidth, 0, strip_.pictureWidth, strip_.pictureHeight);
    const QRect target(rect.left() + level * indent + 6, rect.top() + (rect.height() - h) / 2,
                       strip_.pictureWidth, h);
    painter->drawImage(target, pictures, source);
  }
  painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  // With an indent of 8 and pictures 16 wide, level 2 puts the picture at 22 to 38 and the text at
  // 16 + 24 + 2 = 42.
  const int textX = rect.left() + strip_.pictureWidth + (level + 1) * indent + 2;
  painter->setClipRect(rect);
  painter->drawText(QRect(textX, rect.top(), rect.right() - textX, rect.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
  if ((option.state & QStyle::State_HasFocus) != 0) {
    painter->setPen(QPen(palette.color(QPalette::Text), 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past its rectangle to the right and below, hence the
    // -1s.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

}  // namespace taktor::window
