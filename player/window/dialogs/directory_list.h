// The open dialog's directory list: the places (level 0) and, below the place of the current
// folder, the folders down to it (open folders, one level deeper each) and its subfolders
// (closed folders), each item drawn with its picture from the strip.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>
#include <string>

#include "player/core/browser/places.h"
#include "player/window/dialogs/place_pictures.h"

namespace taktor::window {

// Item data of the directory list.
constexpr int kFolderPathRole = Qt::UserRole;      // the folder (or place) path, UTF-8
constexpr int kFolderKindRole = Qt::UserRole + 1;  // a player::PlaceKind
constexpr int kFolderLevelRole = Qt::UserRole + 2;

// Adds one item: `text` shown, `path` and `kind` kept.
QListWidgetItem* AddFolderItem(QListWidget* list, const QString& text, const std::string& path,
                               player::PlaceKind kind, int level);

std::string FolderPathOf(const QListWidgetItem* item);
player::PlaceKind FolderKindOf(const QListWidgetItem* item);

class DirectoryItemDelegate : public QStyledItemDelegate {
 public:
  explicit DirectoryItemDelegate(QListWidget* list);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Remakes the pictures for the list's colours.
  void RemakePictures();

 private:
  QListWidget* list_;
  PictureStrip strip_;
};

}  // namespace taktor::window
