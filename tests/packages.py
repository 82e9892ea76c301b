"""What the package tests share: the package of this build, where its
parts lie, how CPack makes it, and what the Debian tools and Python's
archive modules read off it. (The programs in it: binaries.py.)

  DIALOGUE_CPACK             cpack
  DIALOGUE_PACKAGE_GENERATOR DEB, TGZ or ZIP
  DIALOGUE_VERSION           the project's version
  DIALOGUE_PROCESSOR         the processor the build is for, such as x86_64
  DIALOGUE_PRESET            the configure preset of the build, if any
  DIALOGUE_DPKG_DEB          dpkg-deb (DEB)
"""

import calendar
import io
import json
import os
import re
import shutil
import struct
import subprocess
import tarfile
import zipfile

from binaries import tool_output
from elsewhere import PACKING_ENVIRONMENT, SOURCE_DIR
from installed import DEBIAN_FILES

GENERATOR = os.environ["DIALOGUE_PACKAGE_GENERATOR"]
VERSION = os.environ["DIALOGUE_VERSION"]
PRESET = os.environ.get("DIALOGUE_PRESET", "")
# The processor the build is for, which the tarball's name says.
MACHINE = os.environ["DIALOGUE_PROCESSOR"]

# The package's file name, and where its parts lie once unpacked.
LAYOUT = {
    "DEB": (f"kysely_{VERSION}_amd64.deb",
            {name: path.lstrip("/") for name, path in DEBIAN_FILES.items()}),
    "TGZ": (f"kysely-{VERSION}-linux-{MACHINE}.tar.gz", {
        "program": f"kysely-{VERSION}-linux-{MACHINE}/bin/kysely",
        "manual page": f"kysely-{VERSION}-linux-{MACHINE}/share/man/man1/kysely.1.gz",
        "Finnish manual page": f"kysely-{VERSION}-linux-{MACHINE}/share/man/fi/man1/kysely.1.gz",
        "README": f"kysely-{VERSION}-linux-{MACHINE}/share/doc/kysely/README.md",
        "Finnish README": f"kysely-{VERSION}-linux-{MACHINE}/share/doc/kysely/README.fi.md",
        "license": f"kysely-{VERSION}-linux-{MACHINE}/share/doc/kysely/LICENSE",
        "changelog": f"kysely-{VERSION}-linux-{MACHINE}/share/doc/kysely/CHANGELOG.md"}),
    "ZIP": (f"kysely-{VERSION}-win32.zip", {
        "program": f"kysely-{VERSION}-win32/kysely.exe",
        "launcher": f"kysely-{VERSION}-win32/kysely.cmd",
        "README": f"kysely-{VERSION}-win32/README.md",
        "Finnish README": f"kysely-{VERSION}-win32/README.fi.md",
        "license": f"kysely-{VERSION}-win32/LICENSE",
        "changelog": f"kysely-{VERSION}-win32/CHANGELOG.md"}),
}
PACKAGE_NAME, PARTS = LAYOUT[GENERATOR]


def make_package(cpack_config, into, env=PACKING_ENVIRONMENT, **settings):
    """Makes the package of a build with CPack; returns its path. settings
    are subprocess.run's, such as umask and user."""
    made = subprocess.run([os.environ["DIALOGUE_CPACK"], "-G", GENERATOR, "--config",
                           cpack_config, "-B", into],
                          capture_output=True, text=True, timeout=300, env=env, **settings)
    if made.returncode != 0:
        raise AssertionError(f"cpack failed:\n{made.stdout}{made.stderr}")
    return os.path.join(into, PACKAGE_NAME)


def gzip_header_facts(path):
    """(magic, name flag, time, extra flags) of a gzip file's header: for
    gzip -9n, no name, no time and best compression: (b"\\x1f\\x8b", 0, 0, 2)."""
    with open(path, "rb") as file:
        header = file.read(10)
    flags, mtime, extra_flags = struct.unpack_from("<BIB", header, 3)
    return header[:2], flags & 0x08, mtime, extra_flags


def deb_member_headers(path):
    """The members of a Debian package, an ar archive, in their order, as
    ar lists them: (name, uid, gid, mode) of each, the mode as ls shows it."""
    listed = tool_output("ar", "tv", path)
    return [(name, uid, gid, mode) for mode, uid, gid, name in
            re.findall(r"^([-rwxsStT]{9}) (\d+)/(\d+) .* (\S+)$", listed, re.M)]


def deb_tar(path, option="--fsys-tarfile"):
    """A tar archive of a Debian package, as bytes: its files, or with
    --ctrl-tarfile its control files."""
    return subprocess.run([os.environ["DIALOGUE_DPKG_DEB"], option, path],
                          capture_output=True, check=True, timeout=60).stdout


def archive_listings(path):
    """The archives of a package, each a list of (name, uid, gid) of its
    files and folders in their order: a Debian package's control files
    and its files, the one archive of a tarball or a ZIP."""
    if GENERATOR == "ZIP":
        with zipfile.ZipFile(path) as archive:
            return [[(info.filename, *zip_unix_owner(info.extra))
                     for info in archive.infolist()]]
    if GENERATOR == "DEB":
        archives = [tarfile.open(fileobj=io.BytesIO(deb_tar(path, option)))
                    for option in ("--ctrl-tarfile", "--fsys-tarfile")]
    else:
        archives = [tarfile.open(path)]
    listings = []
    for archive in archives:
        with archive:
            listings.append([(member.name, member.uid, member.gid)
                             for member in archive.getmembers()])
    return listings


def zip_unix_owner(extra):
    """uid and gid from a ZIP entry's Info-ZIP Unix field (0x7875), or
    (0, 0) where it has none."""
    offset = 0
    while offset + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, offset)
        if tag == 0x7875:
            uid_size = extra[offset + 5]
            uid = int.from_bytes(extra[offset + 6:offset + 6 + uid_size], "little")
            gid_size = extra[offset + 6 + uid_size]
            gid_start = offset + 7 + uid_size
            return uid, int.from_bytes(extra[gid_start:gid_start + gid_size], "little")
        offset += 4 + size
    return 0, 0


def in_name_order(names):
    """Whether names are as a sorted walk lists them: each folder's entries
    by name, each folder just before its contents."""
    return names == sorted(names, key=lambda name: name.rstrip("/").split("/"))


def installed_size(data_tar):
    """Installed-Size as dpkg-gencontrol computes it for the files of a
    Debian package: KiB rounded up for each regular file and symbolic
    link, 1 for anything else, folders and the root folder included."""
    with tarfile.open(fileobj=io.BytesIO(data_tar)) as archive:
        members = archive.getmembers()
    has_root = any(os.path.normpath(member.name) == "." for member in members)
    kib = 0 if has_root else 1  # the root folder counts, listed or not
    for member in members:
        if member.isfile() or member.issym():
            kib += -(-(member.size if member.isfile() else len(member.linkname)) // 1024)
        else:
            kib += 1
    return kib


def file_times(path):
    """The set of modification times, in seconds since 1970, that a package
    records for its files and folders."""
    if GENERATOR == "ZIP":
        with zipfile.ZipFile(path) as archive:
            # Local times, which the packages make at UTC.
            return {calendar.timegm(info.date_time + (0, 0, 0)) for info in archive.infolist()}
    if GENERATOR == "DEB":
        archive = tarfile.open(fileobj=io.BytesIO(deb_tar(path)))
    else:
        archive = tarfile.open(path)
    with archive:
        return {member.mtime for member in archive.getmembers()}


def newest_release_epoch():
    """Midnight UTC of the newest release's date in CHANGELOG.md."""
    with open(os.path.join(SOURCE_DIR, "CHANGELOG.md")) as file:
        year, month, day = re.search(r"^## \S+ - (\d{4})-(\d\d)-(\d\d)$", file.read(),
                                     re.M).groups()
    return calendar.timegm((int(year), int(month), int(day), 0, 0, 0))


def last_commit_time():
    """The time of the source's last commit, or None without git history:
    in an unpacked source tarball, the time its file SOURCE_DATE_EPOCH
    records, else git's."""
    recorded = os.path.join(SOURCE_DIR, "SOURCE_DATE_EPOCH")
    if os.path.exists(recorded):
        with open(recorded) as file:
            return int(file.read())
    git = shutil.which("git")
    if not git:
        return None
    log = subprocess.run([git, "-C", SOURCE_DIR, "log", "-1", "--format=%ct"],
                         capture_output=True, text=True, timeout=60)
    return int(log.stdout) if log.returncode == 0 and log.stdout.strip() else None


def released_presets():
    """The presets whose packages are released: those with a package
    preset. The others need not be reproducible: AddressSanitizer, for
    one, writes the source's path into the program."""
    with open(os.path.join(SOURCE_DIR, "CMakePresets.json")) as file:
        return {preset["name"] for preset in json.load(file)["packagePresets"]}
