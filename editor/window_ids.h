// Ids of the main window and its controls, as the window description
// stores them; the editor names controls by these.
#pragma once

#include <cstdint>

namespace vantrel::ids {

inline constexpr uint32_t kMainWindow = 0x52010001;            // window id
inline constexpr uint32_t kWindowUnit = 0x06010000;            // the window as a control
inline constexpr uint32_t kInfoLabel = 0x160100F8;             // 标签3
inline constexpr uint32_t kLinkButton = 0x160100F6;            // 保存图片1
inline constexpr uint32_t kScaleCaption = 0x16010085;          // 标签2
inline constexpr uint32_t kScaleSlider = 0x1601006D;           // 滑块条2
inline constexpr uint32_t kLoadBackgroundButton = 0x1601005B;  // 载入背景图
inline constexpr uint32_t kCommonDialog = 0x1601005A;          // 通用对话框1
inline constexpr uint32_t kTransparencyCaption = 0x1601004B;   // 标签1
inline constexpr uint32_t kTransparencySlider = 0x1601004A;    // 滑块条1
inline constexpr uint32_t kVScrollBar = 0x1601002A;            // 纵向滚动条1
inline constexpr uint32_t kHScrollBar = 0x16010028;            // 横向滚动条1
inline constexpr uint32_t kCanvas = 0x16010026;                // 显示动画框
inline constexpr uint32_t kSaveButton = 0x16010016;            // 保存图片
inline constexpr uint32_t kTemplate = 0x1601000B;              // 动画物体1
inline constexpr uint32_t kLoadWatermarkButton = 0x1601000A;   // 载入水印
inline constexpr uint32_t kPictureBox = 0x16010025;            // 图片框2

}  // namespace vantrel::ids
