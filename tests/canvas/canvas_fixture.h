// A canvas on a recording host with a template, and helpers that stamp
// objects from pictures built in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas/cartoon_box.h"
#include "canvas/cartoon_object.h"
#include "tests/canvas/canvas_test_pictures.h"
#include "tests/canvas/fake_canvas_host.h"

namespace vantrel::canvas::testing {

class CanvasFixture : public ::testing::Test {
 protected:
  CanvasFixture() {
    host.controlWidth = 104;
    host.controlHeight = 84;
    box = std::make_unique<CartoonBox>(host);
  }

  void SetPicture(const picture::PictureBytes& bytes) {
    tmpl.WriteProperty(CartoonObject::kPicture, PropertyValue(bytes));
  }
  void SetInt(int32_t property, int32_t value) {
    tmpl.WriteProperty(property, PropertyValue(value));
  }
  void SetBool(int32_t property, bool value) { tmpl.WriteProperty(property, PropertyValue(value)); }
  // Stamps an object of the given picture on a layer.
  ObjectId Stamp(const picture::PictureBytes& picture, int32_t x, int32_t y, int32_t layer = 0,
                 bool visible = true) {
    SetPicture(picture);
    SetInt(CartoonObject::kLayer, layer);
    return box->CreateObject(&tmpl, x, y, visible);
  }
  ObjectId StampSolid(int32_t w, int32_t h, uint32_t pixel, int32_t x, int32_t y,
                      int32_t layer = 0) {
    return Stamp(SolidBmp(w, h, pixel), x, y, layer);
  }
  std::vector<ObjectId> Order() const {
    std::vector<ObjectId> ids;
    for (const ObjectView& v : box->Objects()) ids.push_back(v.id);
    return ids;
  }

  FakeCanvasHost host;
  std::unique_ptr<CartoonBox> box;
  CartoonObject tmpl;
};

}  // namespace vantrel::canvas::testing
