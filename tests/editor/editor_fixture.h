// An editor over the recording fake, with the user's steps as helpers.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "tests/editor/fake_editor_host.h"

namespace vantrel::editor::testing {

class EditorTest : public ::testing::Test {
 protected:
  FakeEditorHost host;
  Editor editor{host};

  // The user picks a picture file of the given size as background.
  void LoadBackground(const std::string& path, int32_t w, int32_t h) {
    host.AddPictureFile(path, w, h);
    host.dialogAnswers.push_back(path);
    editor.OnLoadBackgroundClicked();
  }
  void LoadWatermark(const std::string& path, int32_t w, int32_t h) {
    host.AddPictureFile(path, w, h);
    host.dialogAnswers.push_back(path);
    editor.OnLoadWatermarkClicked();
  }
  // The user moves the scale slider to `p`.
  void Scale(int32_t p) {
    host.Set(ids::kScaleSlider, prop::kSliderPosition, p);
    editor.OnScaleChanged();
  }
  // Press on the watermark, a first move to (ax, ay), then moves by the
  // offset, the button held throughout.
  void Drag(int32_t dx, int32_t dy, int32_t ax = 10, int32_t ay = 10) {
    editor.OnObjectLeftPressed(editor.state().WatermarkId);
    editor.OnCanvasMouseMoved(ax, ay, editor.state().WatermarkId);
    editor.OnCanvasMouseMoved(ax + dx, ay + dy, -1);
  }
  void Save(const std::string& chosen) {
    host.dialogAnswers.push_back(chosen);
    editor.OnSaveClicked();
  }

  const FakeObject* Watermark() const { return host.Find(editor.state().WatermarkId); }
  const FakeObject* Background() const { return host.Find(editor.state().BackgroundId); }
  int32_t CanvasWidth() const { return host.Int(ids::kCanvas, prop::kWidth); }
  int32_t CanvasHeight() const { return host.Int(ids::kCanvas, prop::kHeight); }
};

}  // namespace vantrel::editor::testing
