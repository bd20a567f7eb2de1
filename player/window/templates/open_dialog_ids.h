// Control ids of the "Open - Sequence Play" dialog and the commands it sends itself.
#pragma once

#include <cstdint>

namespace taktor::window {

constexpr uint16_t ID_OPEN_NO_ID = 0xFFFF;  // labels
constexpr uint16_t ID_OPEN_OK = 1;
constexpr uint16_t ID_OPEN_CANCEL = 2;
constexpr uint16_t ID_OPEN_QUEUE = 1107;
constexpr uint16_t ID_OPEN_DEQUEUE = 1108;
constexpr uint16_t ID_OPEN_SAVE_QUEUE = 1109;
constexpr uint16_t ID_OPEN_FILE_LIST = 1111;
constexpr uint16_t ID_OPEN_QUEUE_LIST = 1113;
constexpr uint16_t ID_OPEN_AUTO_PLAY = 1114;
constexpr uint16_t ID_OPEN_TITLE_LINE = 1117;
constexpr uint16_t ID_OPEN_DIRECTORY_LIST = 1130;
constexpr uint16_t ID_OPEN_FILE_NAME = 1131;
constexpr uint16_t ID_OPEN_TYPES = 1132;
constexpr uint16_t ID_OPEN_HISTORY = 1133;
constexpr uint16_t ID_OPEN_EXCEPTION = 1134;
constexpr uint16_t ID_OPEN_DRIVE_SCRATCH = 1135;
constexpr uint16_t ID_OPEN_MASKS = 1136;
constexpr uint16_t ID_OPEN_FOLDER_SCRATCH = 1137;
constexpr uint16_t ID_OPEN_APPEND = 1139;
constexpr uint16_t ID_OPEN_MEMO_BOX = 1142;
constexpr uint16_t ID_OPEN_QUEUE_ALL = 1155;
constexpr uint16_t ID_OPEN_DEQUEUE_ALL = 1156;
constexpr uint16_t ID_OPEN_DIRECTORIES_LABEL = 1201;
constexpr uint16_t ID_OPEN_TYPES_LABEL = 1202;

// Commands the dialog sends itself.
constexpr uint16_t CMD_OPEN_TOGGLE_MEMO = 0x3400;
// lParam: low word 1 = rebuild the directory list, high word 1 = fill the file list.
constexpr uint16_t CMD_OPEN_REFRESH = 0x7F00;

}  // namespace taktor::window
