"""The page's libstdc++, built once for its inputs and kept in the cache,
is the same bytes wherever it is built: built again here from an empty
cache, by the build script with the build's own arguments, in a folder on
another filesystem, as another user where this runs as root, under other
settings (elsewhere.py's: time zone, locale, umask, HOME) and on one CPU,
with one make job, its archive and every header are the bytes of the
cache entry that the build folders take. The build makes its own entry in
the empty cache, whole, and leaves nothing else there.

  DIALOGUE_LIBSTDCXX_ENTRY      the build's cache entry ("" where the
                                build keeps no cache)
  DIALOGUE_LIBSTDCXX_SCRIPT     cmake/scripts/build-libstdcxx.cmake
  DIALOGUE_LIBSTDCXX_ARGUMENTS  a file of the script's arguments, one a line,
                                but where it builds and what it makes
  DIALOGUE_NODE_PATH            the NODE_PATH that Emscripten runs with
"""

import filecmp
import os
import shutil
import subprocess
import tempfile
import unittest

from elsewhere import give_to, other_settings, place_for_a_second_build
from program import run_tests

# The whole library on one CPU is a few minutes on an idle machine; this
# bounds a build that is stuck, on one CPU of a machine loaded at twice
# its CPUs.
BUILT_WITHIN = 3000


def copied(argument, folder):
    """A compiler wrapper's argument (-DCXX=..., -DCC=...) naming a copy of
    the wrapper in folder; any other argument as it is."""
    name, _, path = argument.partition("=")
    if name not in ("-DCXX", "-DCC"):
        return argument
    return f"{name}={shutil.copy(path, os.path.join(folder, name[2:].lower()))}"


def files_under(folder):
    """Every file under folder, by its path from there."""
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


class TheLibraryIsReproducible(unittest.TestCase):

    def test_built_from_an_empty_cache_elsewhere_it_is_the_cache_entry(self):
        entry = os.environ["DIALOGUE_LIBSTDCXX_ENTRY"]
        if not entry:
            self.skipTest("the build keeps no cache (KYSELY_LIBSTDCXX_CACHE is empty)")
        self.assertTrue(os.path.isfile(os.path.join(entry, "lib", "libstdc++.a")),
                        f"the build's cache entry {entry} holds no library")
        with open(os.environ["DIALOGUE_LIBSTDCXX_ARGUMENTS"]) as file:
            arguments = file.read().splitlines()
        folder, user = place_for_a_second_build(self, "libstdc++ again")
        with tempfile.TemporaryDirectory(dir=folder) as elsewhere:
            home = os.path.join(elsewhere, "home")
            cache = os.path.join(elsewhere, "cache")
            os.mkdir(home)
            os.mkdir(cache)
            # The build script and the compiler wrappers, copied where
            # the other user reads them: the build folder may be in a
            # folder that only this user reads (root's home, in CI's
            # system of the other release).
            tools = os.path.join(elsewhere, "tools")
            os.mkdir(tools)
            script = shutil.copy(os.environ["DIALOGUE_LIBSTDCXX_SCRIPT"], tools)
            arguments = [copied(argument, tools) for argument in arguments]
            settings, described = other_settings(home)
            # Emscripten's own libraries are in a cache of its own, which
            # another user reads and does not lock.
            settings["env"].update({"NODE_PATH": os.environ["DIALOGUE_NODE_PATH"],
                                    "EM_FROZEN_CACHE": "1"})
            if user:
                settings.update(user)
                give_to(user, elsewhere)
            again = os.path.join(cache, os.path.basename(entry))
            print(f"libstdc++ again: in {elsewhere}, from an empty cache, "
                  f"as {'nobody' if user else 'this user'}, {described}", flush=True)
            try:
                built = subprocess.run(
                    [os.environ["DIALOGUE_CMAKE"], *arguments, "-DJOBS=1", f"-DWORK={elsewhere}/work",
                     f"-DOUTPUT={elsewhere}/output", f"-DENTRY={again}",
                     "-P", script],
                    capture_output=True, text=True, timeout=BUILT_WITHIN, **settings)
            except subprocess.TimeoutExpired:
                self.fail(f"the library was not built within {BUILT_WITHIN} s")
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
            self.assertIn(f"libstdc++ built and kept in the cache: {again}", built.stdout)
            # The entry and nothing else: no half-written one beside it.
            self.assertEqual(os.listdir(cache), [os.path.basename(entry)])
            for made in (again, os.path.join(elsewhere, "output")):
                with self.subTest(made=made):
                    self.assertEqual(files_under(made), files_under(entry))
                    _, differ, errors = filecmp.cmpfiles(entry, made, files_under(entry),
                                                         shallow=False)
                    self.assertEqual(differ + errors, [])


if __name__ == "__main__":
    run_tests()
