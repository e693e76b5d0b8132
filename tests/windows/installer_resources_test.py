#!/usr/bin/env python3
"""Checks what Windows reads from the installer before running it: a 64-bit program (Debian's
Wine runs no 32-bit one), a manifest asking for no administrator rights, version information
naming Velmora and its version, and, when the build gives an icon, that icon's sizes.
    installer_resources_test.py SETUP.EXE VERSION [ICON.ico]
    installer_resources_test.py --make-icon ICON.ico SIZE:PNG...   a test icon of PNG images"""
import struct
import sys

import pefile

kMachineAmd64 = 0x8664


def versionStrings(pe):
    """The StringFileInfo of the version resource, as one dict."""
    strings = {}
    for info in getattr(pe, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def resources(pe, typeId):
    """The data of every resource of one type, in the file's order."""
    found = []
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        if kind.id != typeId:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append(pe.get_data(data.OffsetToData, data.Size))
    return found


def iconSizes(directory, entrySize):
    """(width, height) of each entry of an icon directory: a .ico file's (16-byte entries) or
    a RT_GROUP_ICON's (14-byte entries), which share their layout otherwise."""
    _, _, count = struct.unpack_from("<HHH", directory)
    sizes = []
    for index in range(count):
        width, height = struct.unpack_from("<BB", directory, 6 + index * entrySize)
        sizes.append((width or 256, height or 256))
    return sorted(sizes)


def makeIcon(path, images):
    """Writes an .ico holding each SIZE:PNG as a PNG image, as Windows Vista and later read."""
    pngs = [(int(size), open(png, "rb").read()) for size, png in (i.split(":", 1) for i in images)]
    data = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    for size, png in pngs:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(path, "wb") as ico:
        ico.write(data + b"".join(png for _, png in pngs))
    return 0


def main():
    if sys.argv[1] == "--make-icon":
        return makeIcon(sys.argv[2], sys.argv[3:])
    path, version = sys.argv[1], sys.argv[2]
    icon = sys.argv[3] if len(sys.argv) > 3 else ""
    pe = pefile.PE(path)
    faults = []

    if pe.FILE_HEADER.Machine != kMachineAmd64:
        faults.append(f"machine {pe.FILE_HEADER.Machine:#x}, not AMD64")

    manifests = resources(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
    if not manifests or b'level="asInvoker"' not in manifests[0]:
        faults.append("no manifest with requestedExecutionLevel asInvoker")

    strings = versionStrings(pe)
    wanted = {"ProductName": "Velmora", "FileVersion": version, "ProductVersion": version,
              "CompanyName": "The Velmora authors"}
    for key, value in wanted.items():
        if strings.get(key) != value:
            faults.append(f"version information {key} is {strings.get(key)!r}, not {value!r}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    numbers = [int(part) for part in version.split(".")][:4]
    numbers += [0] * (4 - len(numbers))
    if fixed is None or [fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
                         fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF] != numbers:
        faults.append(f"the fixed product version is not {numbers}")

    groups = resources(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    if not groups:
        faults.append("no icon group")
    elif icon:
        with open(icon, "rb") as ico:
            expected = iconSizes(ico.read(), 16)
        if iconSizes(groups[0], 14) != expected:
            faults.append(f"icon sizes {iconSizes(groups[0], 14)}, not the icon's {expected}")

    for fault in faults:
        print(f"{path}: {fault}")
    if not faults:
        print(f"{path}: AMD64, asInvoker, version {version}, icon {iconSizes(groups[0], 14)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
