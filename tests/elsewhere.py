"""Builds elsewhere: what the tests that build a second time share. A
second build runs in another folder, on another filesystem where there is
one, as another user where this runs as root, and under other settings;
it starts from a copy of the clone or from the source tarball.

  DIALOGUE_BUILD_DIR  the first build's folder
  DIALOGUE_CMAKE      cmake, which makes the source tarball
  DIALOGUE_VERSION    the project's version, which names the tarball
"""

import contextlib
import hashlib
import os
import shutil
import subprocess
import tarfile
import tempfile

from documents import SOURCE_DIR


# A build on one CPU of a machine loaded at twice its CPUs: a bound for a
# build that is stuck, not a measure of its speed.
BUILT_WITHIN = 1800


def packing_environment():
    """This environment, in which packages and tarballs are made as the
    workflow makes them, but without a SOURCE_DATE_EPOCH of the caller's,
    which would hide where their times come from."""
    return {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}


def assert_checksum_file(test, path):
    """path.sha256 beside a release file holds its SHA256 and its name,
    as sha256sum -c reads them."""
    with open(path + ".sha256") as file:
        checksum, name = file.read().split()
    with open(path, "rb") as file:
        test.assertEqual(checksum, hashlib.sha256(file.read()).hexdigest())
    test.assertEqual(name, os.path.basename(path))


def assert_same_release(test, first, second):
    """Two builds made the same bytes: the release file and its checksum
    file. Where they differ, diffoscope (DIALOGUE_DIFFOSCOPE, if found)
    shows how."""
    def same(suffix):
        with open(first + suffix, "rb") as one, open(second + suffix, "rb") as other:
            return one.read() == other.read()
    if same("") and same(".sha256"):
        return
    diffoscope = os.environ.get("DIALOGUE_DIFFOSCOPE") or shutil.which("diffoscope")
    shown = (subprocess.run([diffoscope, "--text", "-", first, second],
                            capture_output=True, text=True, timeout=300).stdout
             if diffoscope else "(diffoscope, Debian package diffoscope, would show how)")
    test.fail(f"a second build made another {os.path.basename(first)}:\n{shown}")


def other_settings(home):
    """An environment and subprocess settings other than this one's:
    another time zone, locale and HOME, 002 where the umask is 022 and 022
    otherwise, and one CPU; and what they are, in words."""
    umask = os.umask(0o022)
    os.umask(umask)
    umask = 0o002 if umask == 0o022 else 0o022
    environment = packing_environment()
    # UTC+14, which no builder is likely to be in; POSIX spelling, which
    # needs no time zone database.
    environment["TZ"] = "XYZ-14"
    locale = "C.UTF-8" if environment.get("LC_ALL") != "C.UTF-8" else "C"
    environment["LC_ALL"] = environment["LANG"] = locale
    environment["HOME"] = home
    cpus = os.sched_getaffinity(0)
    one_cpu = {min(cpus)}
    settings = {"env": environment, "umask": umask,
                "preexec_fn": lambda: os.sched_setaffinity(0, one_cpu)}
    return settings, (f"umask {umask:03o}, TZ={environment['TZ']}, LC_ALL={locale}, "
                      f"HOME={home}, 1 CPU of {len(cpus)}")


def another_filesystem():
    """A folder on another filesystem than the build's, a tmpfs where there
    is one, or None."""
    first = os.stat(os.environ["DIALOGUE_BUILD_DIR"]).st_dev
    for folder in ("/dev/shm", tempfile.gettempdir()):
        if os.path.isdir(folder) and os.access(folder, os.W_OK | os.X_OK) \
                and os.stat(folder).st_dev != first:
            return folder
    return None


def unprivileged_user():
    """subprocess.run's settings that run a command as nobody, where this
    runs as root, or None."""
    if os.geteuid() != 0:
        return None
    import pwd
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        return None
    return {"user": nobody.pw_uid, "group": nobody.pw_gid, "extra_groups": []}


def place_for_a_second_build(test, what):
    """(folder, user) for a second build: a folder on another filesystem,
    which lists a folder in another order and gives folders other sizes,
    and settings for another user, who owns the files packed. Each that is
    missing is None, and reported as a skipped subtest of test."""
    folder, user = another_filesystem(), unprivileged_user()
    for variation, missing in (("another filesystem", folder is None),
                               ("another user", user is None)):
        with test.subTest(variation):
            if missing:
                print(f"{what}: {variation} is not available here", flush=True)
                test.skipTest(f"{variation} is not available here")
    return folder, user


def copy_source(destination):
    """Copies the source tree, git history included, without its builds."""
    build_dir = os.path.realpath(os.environ["DIALOGUE_BUILD_DIR"])
    shutil.copytree(SOURCE_DIR, destination, symlinks=True, ignore=lambda folder, names: [
        name for name in names
        if os.path.realpath(os.path.join(folder, name)) in
        (build_dir, os.path.join(SOURCE_DIR, "build"))])


def give_to(user, folder):
    """Makes folder and everything in it the user's (unprivileged_user's
    settings)."""
    for path in [folder] + [os.path.join(root, name)
                            for root, folders, files in os.walk(folder)
                            for name in folders + files]:
        os.chown(path, user["user"], user["group"], follow_symlinks=False)


def source_tarball_name():
    return f"kysely-{os.environ['DIALOGUE_VERSION']}"


def make_source_tarball(into, source=SOURCE_DIR, env=None, **settings):
    """Makes the source tarball of a clone in into, as the target
    source_package makes it; returns its path. settings are
    subprocess.run's, such as umask and user."""
    made = subprocess.run(
        [os.environ["DIALOGUE_CMAKE"], f"-DSOURCE_DIR={source}", f"-DOUTPUT_DIR={into}",
         f"-DTOP={source_tarball_name()}", "-P",
         os.path.join(source, "cmake", "scripts", "make-source-tarball.cmake")],
        capture_output=True, text=True, timeout=300, env=env or packing_environment(),
        **settings)
    if made.returncode != 0:
        raise AssertionError(f"making the source tarball failed:\n{made.stdout}{made.stderr}")
    return os.path.join(into, source_tarball_name() + ".tar.gz")


def extract_tarball(tarball, into):
    """Unpacks a tarball into the folder into."""
    with tarfile.open(tarball) as archive:
        # Pythons that have extraction filters warn when none is given.
        safe = {"filter": "data"} if hasattr(tarfile, "data_filter") else {}
        archive.extractall(into, **safe)


def unpack_source(into):
    """Unpacks this commit's source tarball into the folder into, as a
    packager starts: no git history, only the tarball's files. Returns
    the unpacked source's folder."""
    with tempfile.TemporaryDirectory() as made:
        extract_tarball(make_source_tarball(made), into)
    return os.path.join(into, source_tarball_name())


@contextlib.contextmanager
def second_build(test, preset, environment=None, cached=()):
    """Builds the preset again from this commit's source tarball, unpacked
    on another filesystem, as another user where this runs as root, and
    under other settings (place_for_a_second_build, other_settings), with
    more variables in its environment if given, and copies of the cache
    entries `cached` (folders) in its HOME's cache folder. Yields the
    second build's CPack configuration, the settings to pack it with, a
    folder for what it makes and what its build wrote; the test fails if
    the build does."""
    folder, user = place_for_a_second_build(test, "second build")
    with tempfile.TemporaryDirectory(dir=folder) as elsewhere:
        home = os.path.join(elsewhere, "home")
        os.mkdir(home)
        for entry in cached:
            shutil.copytree(entry, os.path.join(home, ".cache", "kysely",
                                                os.path.basename(entry)))
        settings, described = other_settings(home)
        settings["env"].update(environment or {})
        # The release's source tarball, unpacked: no git anywhere.
        source = unpack_source(elsewhere)
        if user:
            settings.update(user)
            give_to(user, elsewhere)
        where = "tmpfs" if folder == "/dev/shm" else folder
        print(f"second build: from the source tarball, in {elsewhere} ({where}), "
              f"as {'nobody' if user else 'this user'}, {described}", flush=True)
        cmake = os.environ["DIALOGUE_CMAKE"]
        log = ""
        for step in ([cmake, "--preset", preset, "-DBUILD_TESTING=OFF"],
                     [cmake, "--build", "--preset", preset]):
            built = subprocess.run(step, cwd=source, capture_output=True, text=True,
                                   timeout=BUILT_WITHIN, **settings)
            test.assertEqual(built.returncode, 0, f"{step}:\n{built.stdout}{built.stderr}")
            log += built.stdout
        yield (os.path.join(source, "build", preset, "CPackConfig.cmake"), settings,
               os.path.join(elsewhere, "packages"), log)
