#!/usr/bin/env bash
# Writes the PNG and JPEG files of other programs that the decoder tests read.
# Needs ImageMagick 6 (convert) and Pillow (python3-pil). The tests check the
# files as stored here; run this only to make them again.
set -euo pipefail
cd "$(dirname "$0")"
C=/usr/bin/convert
$C -size 8x8 xc:red -fill blue -draw "rectangle 0,0 3,3" -transparent blue PNG8:imagemagick_palette_trns.png
$C -size 64x48 gradient:red-blue -interlace JPEG -quality 85 imagemagick_progressive.jpg
$C -size 32x16 xc:red -fill "rgb(0,0,255)" -draw "rectangle 16,0 31,15" -colorspace CMYK -quality 95 \
   imagemagick_cmyk.jpg
$C -size 12x10 gradient:white-black -alpha set -channel A -fx "i/w" -depth 16 PNG64:imagemagick_rgba16.png
$C -size 20x15 gradient:yellow-navy -interlace PNG PNG24:imagemagick_interlaced.png
/usr/bin/python3 - <<'PY'
from PIL import Image
im = Image.new('LA', (6, 4))
for y in range(4):
    for x in range(6):
        im.putpixel((x, y), (x * 40, y * 80))
im.save('pillow_grey_alpha.png')
p = Image.new('P', (4, 2))
p.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
for x in range(4):
    p.putpixel((x, 0), x)
    p.putpixel((x, 1), 3 - x)
p.save('pillow_palette_trns.png', transparency=bytes([255, 0, 128]))
Image.new('CMYK', (16, 16), (0, 255, 255, 0)).save('pillow_cmyk.jpg', quality=95)
PY
