#!/bin/sh
# Writes the pictures made by other programs (ImageMagick 6 and Pillow) that
# the decoder tests read, each with what ImageMagick itself decodes from it:
# a PPM for still pictures (icons flattened onto white), raw RGBA of the
# coalesced frames for the animated GIF; for the 1-bit PCX Pillow's. Run from anywhere; needs
# imagemagick and python3-pil.
set -e
cd "$(dirname "$0")"
IM=/usr/bin/convert

# BMP: 8-bit palette with ImageMagick's default 124-byte header, 4-bit with
# the 40-byte header, 24-bit, and 1-bit with the 108-byte header. The
# references are 8-bit PPMs.
$IM -size 40x24 plasma:fractal -seed 3 -colors 200 -type palette -compress None imagemagick_palette8.bmp
# ImageMagick's default for 8-bit palettes is run-length coding, which we refuse.
$IM -size 40x24 plasma:fractal -seed 3 -colors 200 -type palette imagemagick_rle8.bmp
$IM -size 24x16 plasma:fractal -seed 7 -colors 16 -type palette BMP3:imagemagick_palette4_v3header.bmp
$IM -size 17x9 gradient:yellow-navy -type truecolor BMP3:imagemagick_rgb24.bmp
$IM -size 21x7 pattern:checkerboard -type bilevel imagemagick_mono.bmp
for f in imagemagick_palette8 imagemagick_palette4_v3header imagemagick_rgb24 imagemagick_mono; do
  $IM $f.bmp -depth 8 $f.ppm
done

# GIF: interlaced still, and an animation of partial frames with a
# transparent colour, drawn with "do not dispose" so that ImageMagick's
# coalescing matches our composition.
$IM -size 30x21 gradient:green-orange -colors 64 -interlace GIF imagemagick_interlaced.gif
$IM imagemagick_interlaced.gif -depth 8 imagemagick_interlaced.ppm
/usr/bin/python3 - <<'PY'
from PIL import Image, ImageDraw
frames = []
for i in range(4):
    im = Image.new("P", (24, 16), 0)
    im.putpalette([255, 255, 255, 200, 30, 30, 30, 160, 40, 20, 40, 220] + [0, 0, 0] * 252)
    d = ImageDraw.Draw(im)
    d.rectangle([i * 4, 2, i * 4 + 7, 9], fill=1 + i % 3)
    d.line([0, 15 - i, 23, 12], fill=3)
    frames.append(im)
frames[0].save("pillow_animated.gif", save_all=True, append_images=frames[1:],
               duration=[70, 120, 0, 30], loop=0, disposal=1, transparency=0, optimize=False)
PY
$IM pillow_animated.gif -coalesce -depth 8 RGBA:pillow_animated.rgba

# PCX: 8-bit palette from ImageMagick, 1-bit from Pillow (ImageMagick writes
# two-colour pictures with three planes).
$IM -size 33x10 gradient:white-purple -colors 40 -type palette imagemagick_rgb8.pcx
$IM imagemagick_rgb8.pcx -depth 8 imagemagick_rgb8.ppm
/usr/bin/python3 - <<'PY'
from PIL import Image, ImageDraw
im = Image.new("1", (19, 6), 1)
d = ImageDraw.Draw(im)
d.line([0, 0, 18, 5], fill=0)
d.rectangle([3, 1, 6, 4], fill=0)
im.save("pillow_mono.pcx")
# ImageMagick shows this file inverted (it takes the header's all-black
# palette), so the reference is Pillow's own reading.
Image.open("pillow_mono.pcx").convert("RGB").save("pillow_mono.ppm")
PY

# Icons: ImageMagick writes BMP entries with alpha and AND mask (the last
# entry, 32 x 32 with colour count 0, is the one chosen); Pillow writes PNG
# entries.
$IM -size 32x32 xc:none -fill '#3366cc' -draw "circle 16,16 16,4" -fill '#ffcc0080' \
    -draw "rectangle 3,20 28,29" -define icon:auto-resize=16,32 imagemagick_icon.ico
$IM 'imagemagick_icon.ico[1]' -background white -flatten -depth 8 imagemagick_icon.ppm
/usr/bin/python3 - <<'PY'
from PIL import Image, ImageDraw
im = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
d = ImageDraw.Draw(im)
d.ellipse([2, 2, 29, 29], fill=(220, 40, 90, 255))
d.rectangle([8, 8, 23, 15], fill=(20, 200, 120, 128))
im.save("pillow_icon.ico", sizes=[(16, 16), (24, 24)])
PY
$IM 'pillow_icon.ico[1]' -background white -flatten -depth 8 pillow_icon.ppm
