"""What the package tests share: the packages as README.md's "Get it"
table states them, how CPack makes one, and what the Debian tools and
Python's archive modules read off it. (The programs in it: binaries.py.)

The table is the statement that the tests check: a package's row names
its file, with VERSION for the version, and the files it holds, as code
spans in its "holds" cell. There a span ending in "/" is a folder: the
first one, if the cell begins with it, is the package's top folder; a
later one is the folder that the bare names after it are in. A span with
a "/" inside is a path from the top folder, or from the root where it
begins with "/"; a bare name is in the last folder named, else in the top
folder.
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
import tempfile
import zipfile

from binaries import tool_output
from documents import SOURCE_DIR, markdown_table
from elsewhere import packing_environment


def debian_architecture():
    """This system's Debian architecture, as dpkg names it (amd64)."""
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True, timeout=60).stdout.strip()


def listed_packages(version):
    """{file name: the files it holds} of each package in README.md's
    table, by their paths in the package (a tarball's and a ZIP's under
    their top folder, a Debian package's from the root)."""
    packages = {}
    for system, package, holds in markdown_table("README.md", "system", "package", "holds"):
        if len(package.code) != 1:
            raise AssertionError(f"README.md: the row {system.text!r} names no one package")
        spans = [span.replace("VERSION", version) for span in holds.code]
        top = spans.pop(0) if spans and spans[0].endswith("/") else ""
        folder, files = top, []
        for span in spans:
            path = span if span.startswith("/") else top + span
            if span.endswith("/"):
                folder = path
            elif "/" in span:
                files.append(path)
            else:
                files.append(folder + span)
        packages[package.code[0].replace("VERSION", version)] = files
    return packages


def listed_files(name, version):
    """The files that README.md's table says the package holds."""
    packages = listed_packages(version)
    if name not in packages:
        raise AssertionError(f"README.md's Get it table lists no package {name}, which this "
                             f"build makes; it lists {', '.join(packages)}")
    return packages[name]


def debian_files(version):
    """Where the Debian package puts kysely's files, from README.md's
    table: as the package installs them, and as a distribution's build of
    the source tarball does."""
    debian = [name for name in listed_packages(version) if name.endswith(".deb")]
    if len(debian) != 1:
        raise AssertionError(f"README.md's Get it table lists {len(debian)} Debian packages")
    return listed_files(debian[0], version)


# Debian's checker at its strictest: every tag it knows, the pedantic,
# informational and experimental ones too, since kysely's own packaging is
# small enough to have none; any tag it prints fails the check.
LINTIAN_POLICY = ("--pedantic", "-I", "-E")


def assert_lintian_finds_nothing(test, path, lintian="lintian", hardened=True):
    """lintian, under LINTIAN_POLICY, prints no tag for a package or a
    .changes file. Its own notes, such as one on running as root, go to
    standard error. A build made without the hardening on purpose
    (KYSELY_HARDEN OFF, as for the sanitizers) may have lintian's
    hardening tags, which say just that, and no other."""
    checked = subprocess.run([lintian, *LINTIAN_POLICY, path], capture_output=True,
                             text=True, timeout=600)
    tags = [line for line in checked.stdout.splitlines()
            if hardened or not re.match(r"^[A-Z]: [^:]+: hardening-", line)]
    test.assertEqual(tags, [],
                     f"lintian {' '.join(LINTIAN_POLICY)} {os.path.basename(path)}: "
                     f"{checked.stderr}")
    test.assertEqual(checked.returncode, 0, checked.stderr)


# What the tests look for in a package, by what each is: a pattern of its
# path, which fits one of the files that the table lists.
ROLES = {
    "program": r"(^|/)(bin/kysely|kysely\.exe)$",
    "launcher": r"(^|/)kysely\.cmd$",
    "manual page": r"/man/man1/kysely\.1\.gz$",
    "Finnish manual page": r"/man/fi/man1/kysely\.1\.gz$",
    "README": r"(^|/)README\.md$",
    "Finnish README": r"(^|/)README\.fi\.md$",
    "license": r"(^|/)(LICENSE|copyright)$",
    "changelog": r"(^|/)(CHANGELOG\.md|changelog\.gz)$",
}


def parts(files):
    """{what it is: path} of the files that play a part the tests know."""
    found = {}
    for role, pattern in ROLES.items():
        matching = [path for path in files if re.search(pattern, path)]
        if len(matching) > 1:
            raise AssertionError(f"more than one {role}: {matching}")
        if matching:
            found[role] = matching[0]
    return found


def make_package(cpack_config, into, generator, env=None, **settings):
    """Makes the package of a build with CPack; returns its path, the one
    file that it made beside its checksum file. settings are
    subprocess.run's, such as umask and user."""
    made = subprocess.run([os.environ["DIALOGUE_CPACK"], "-G", generator, "--config",
                           cpack_config, "-B", into],
                          capture_output=True, text=True, timeout=300,
                          env=env or packing_environment(), **settings)
    if made.returncode != 0:
        raise AssertionError(f"cpack failed:\n{made.stdout}{made.stderr}")
    packages = [name for name in os.listdir(into)
                if os.path.isfile(os.path.join(into, name)) and not name.endswith(".sha256")]
    if len(packages) != 1:
        raise AssertionError(f"cpack made {packages} in {into}, not one package")
    return os.path.join(into, packages[0])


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
    return subprocess.run([os.environ.get("DIALOGUE_DPKG_DEB", "dpkg-deb"), option, path],
                          capture_output=True, check=True, timeout=60).stdout


def archive_listings(path):
    """The archives of a package, each a list of (name, uid, gid) of its
    files and folders in their order: a Debian package's control files
    and its files, the one archive of a tarball or a ZIP."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return [[(info.filename, *zip_unix_owner(info.extra))
                     for info in archive.infolist()]]
    if path.endswith(".deb"):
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


def package_files(path):
    """The paths of a package's regular files, as listed_packages gives
    them: a Debian package's from the root."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return sorted(name for name in archive.namelist() if not name.endswith("/"))
    archive = (tarfile.open(fileobj=io.BytesIO(deb_tar(path))) if path.endswith(".deb")
               else tarfile.open(path))
    with archive:
        return sorted(("/" + os.path.normpath(member.name) if path.endswith(".deb")
                       else member.name) for member in archive.getmembers() if member.isfile())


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


def installed_size(root):
    """Installed-Size as Debian's dpkg-gencontrol computes it for the files
    of a package unpacked into root (dpkg-deb -x), from a control file of
    the least that it needs."""
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "debian"))
        with open(os.path.join(folder, "debian", "control"), "w") as file:
            # Section and Priority too: Debian 13's dpkg-gencontrol warns
            # without them.
            file.write("Source: kysely\nSection: misc\nPriority: optional\n"
                       "Maintainer: nobody <nobody@invalid>\n\n"
                       "Package: kysely\nArchitecture: all\nDescription: nothing\n")
        with open(os.path.join(folder, "debian", "changelog"), "w") as file:
            file.write("kysely (0) unstable; urgency=medium\n\n  * Nothing.\n\n"
                       " -- nobody <nobody@invalid>  Thu, 01 Jan 1970 00:00:00 +0000\n")
        control = subprocess.run(
            [os.environ.get("DIALOGUE_DPKG_GENCONTROL", "dpkg-gencontrol"), f"-P{root}", "-O"],
            cwd=folder, capture_output=True, text=True, check=True, timeout=60)
    if control.stderr:
        raise AssertionError(f"dpkg-gencontrol warned:\n{control.stderr}")
    return int(re.search(r"^Installed-Size: (\d+)$", control.stdout, re.M).group(1))


def file_times(path):
    """The set of modification times, in seconds since 1970, that a package
    records for its files and folders."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            # Local times, which the packages make at UTC.
            return {calendar.timegm(info.date_time + (0, 0, 0)) for info in archive.infolist()}
    if path.endswith(".deb"):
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
