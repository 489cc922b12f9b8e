"""Reads a window's pixels from the X server (XGetImage through libX11) into a binary PPM."""
import ctypes, ctypes.util, sys


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, enough to read the pixels.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def main():
    wid, w, h, out = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_ulong, ctypes.c_int]
    display = x.XOpenDisplay(None)
    if not display: sys.exit("xgrab: cannot open the display")
    ptr = x.XGetImage(display, wid, 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    if not ptr: sys.exit("xgrab: XGetImage failed")
    img = ptr.contents
    if img.bits_per_pixel != 32 or img.red_mask != 0xFF0000 or img.byte_order != 0:
        sys.exit(f"xgrab: unexpected pixel format ({img.bits_per_pixel} bpp, red mask {img.red_mask:#x})")
    raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    rgb = bytearray()
    for y in range(img.height):
        row = raw[y * img.bytes_per_line:y * img.bytes_per_line + img.width * 4]
        px = bytearray(img.width * 3)
        px[0::3], px[1::3], px[2::3] = row[2::4], row[1::4], row[0::4]  # BGRX to RGB
        rgb += px
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (img.width, img.height) + bytes(rgb))


main()
