// Shows the busy pointer for the lifetime of a scope; switched off on every
// way out, early returns and exceptions included.
#pragma once

#include "editor/editor_host.h"

namespace vantrel::editor {

class BusyPointer {
 public:
  explicit BusyPointer(EditorHost& host) : host_(host) { host_.SetBusy(true); }
  ~BusyPointer() { Release(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

  // Switches the pointer back before the scope ends (before a message box).
  void Release() {
    if (active_) {
      active_ = false;
      host_.SetBusy(false);
    }
  }

 private:
  EditorHost& host_;
  bool active_ = true;
};

}  // namespace vantrel::editor
