"""Where an install for Debian (the Debian package, and a distribution's
build of the source tarball) puts kysely's files, by what each is."""

DEBIAN_FILES = {
    "program": "/usr/bin/kysely",
    "manual page": "/usr/share/man/man1/kysely.1.gz",
    "Finnish manual page": "/usr/share/man/fi/man1/kysely.1.gz",
    "README": "/usr/share/doc/kysely/README.md",
    "Finnish README": "/usr/share/doc/kysely/README.fi.md",
    "license": "/usr/share/doc/kysely/copyright",
    "changelog": "/usr/share/doc/kysely/changelog.gz",
}
