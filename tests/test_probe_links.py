"""The compiler wrappers that libstdc++'s configure runs for the page's
libstdc++ program (web/libstdc++/compiler.in): where KYSELY_PROBE_LINKS
names a folder, they link a probe with wasm-ld alone, with what they learn
of Emscripten's driver, and that must link exactly what the driver links,
or configure's answers go wrong. Each probe here is linked both ways, each
in a folder of its own: through the wrappers with KYSELY_PROBE_LINKS, and
through the driver (the same wrappers without it); both must link it, or
both fail, as the table says, and a link leaves the program and its
WebAssembly. The probes: symbols that the C library defines, -lm's, ones
that only the JavaScript libraries define, C++'s runtime, ones that
nothing defines (a function, data, a C++ function), a symbol of the
JavaScript libraries that the driver refuses after -fno-exceptions and
takes without it, and a compile error. The links must have gone to
wasm-ld: the wrappers learnt one set of options for each that the probes
use, and none that they could not learn.

  DIALOGUE_LIBSTDCXX_CC    the C wrapper (libstdc++-build/bin/cc)
  DIALOGUE_LIBSTDCXX_CXX   the C++ wrapper (libstdc++-build/bin/c++)
"""

import os
import subprocess
import tempfile
import unittest

from program import run_tests

# A driver link takes a second or so; bound for each.
LINK_WITHIN = 120

# name: (wrapper, source suffix, source, options, whether it links)
PROBES = {
    "the C library's strlen": (
        "cc", "c", "#include <string.h>\n"
        "int main(int argc, char **argv) { return (int)strlen(argv[argc - 1]); }\n",
        ["-O0"], True),
    "the C library's clock_gettime, JavaScript underneath": (
        "cc", "c", "#include <time.h>\n"
        "int main(void) { struct timespec t; return clock_gettime(CLOCK_REALTIME, &t); }\n",
        ["-O0"], True),
    "-lm's lgammal": (
        "cc", "c", "#include <math.h>\nvolatile long double x = 2;\n"
        "int main(void) { return lgammal(x) < 0; }\n",
        ["-O0", "-lm"], True),
    "a JavaScript library's emscripten_get_now": (
        "cc", "c", "double emscripten_get_now(void);\n"
        "int main(void) { return emscripten_get_now() < 0; }\n",
        ["-O0"], True),
    "a JavaScript library's getentropy, with -lpthread": (
        "cc", "c", "#include <unistd.h>\n"
        "int main(void) { char b[8]; return getentropy(b, sizeof b); }\n",
        ["-O0", "-lpthread"], True),
    "a function that nothing defines": (
        "cc", "c", "int kysely_nowhere(void);\nint main(void) { return kysely_nowhere(); }\n",
        ["-O0"], False),
    "data that nothing defines": (
        "cc", "c", "extern int kysely_nothing;\nint main(void) { return kysely_nothing; }\n",
        ["-O0", "-lm"], False),
    "a compile error": (
        "cc", "c", "int main(void) { return kysely_undeclared; }\n", ["-O0"], False),
    "C++'s operator new": (
        "c++", "cpp", "void *operator new(decltype(sizeof 0));\n"
        "int main() { return operator new(1) == nullptr; }\n",
        ["-O0", "-fno-exceptions"], True),
    "a C++ function that nothing defines": (
        "c++", "cpp", "void kysely_nowhere();\nint main() { kysely_nowhere(); }\n",
        ["-O0", "-std=c++98", "-fno-exceptions"], False),
    "__cxa_throw": (
        "c++", "cpp", 'extern "C" void __cxa_throw(void *, void *, void (*)(void *));\n'
        "int main() { __cxa_throw(0, 0, 0); }\n",
        ["-O0"], True),
    "__cxa_throw after -fno-exceptions": (
        "c++", "cpp", 'extern "C" void __cxa_throw(void *, void *, void (*)(void *));\n'
        "int main() { __cxa_throw(0, 0, 0); }\n",
        ["-O0", "-fno-exceptions"], False),
}


def link(wrapper, folder, suffix, source, options, learnt=None):
    """Links source in folder into conftest, as configure does; returns
    (whether it linked, what is in the folder then, the output)."""
    with open(os.path.join(folder, f"conftest.{suffix}"), "w") as file:
        file.write(source)
    env = dict(os.environ)
    env.pop("KYSELY_PROBE_LINKS", None)
    if learnt:
        env["KYSELY_PROBE_LINKS"] = learnt
    run = subprocess.run([wrapper, "-o", "conftest", f"conftest.{suffix}"] + options,
                         cwd=folder, env=env, capture_output=True, text=True,
                         timeout=LINK_WITHIN)
    return (run.returncode == 0, sorted(os.listdir(folder)), run.stdout + run.stderr)


class ProbeLinksTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        wrappers = {"cc": os.environ["DIALOGUE_LIBSTDCXX_CC"],
                    "c++": os.environ["DIALOGUE_LIBSTDCXX_CXX"]}
        cls.scratch = tempfile.TemporaryDirectory()
        learnt = os.path.join(cls.scratch.name, "links")
        os.mkdir(learnt)
        cls.results = {}
        for number, (name, (wrapper, suffix, source, options, _)) in enumerate(PROBES.items()):
            for way in ("wasm-ld", "driver"):
                folder = os.path.join(cls.scratch.name, f"{number}-{way}")
                os.mkdir(folder)
                cls.results[name, way] = link(wrappers[wrapper], folder, suffix, source,
                                              options, learnt if way == "wasm-ld" else None)
        cls.learnt = sorted(os.listdir(learnt))

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_probes(self):
        for name, (_, _, _, _, links) in PROBES.items():
            for way in ("wasm-ld", "driver"):
                with self.subTest(probe=name, way=way):
                    linked, files, output = self.results[name, way]
                    self.assertEqual(linked, links, output)
                    if linked:
                        self.assertIn("conftest", files)
                        self.assertIn("conftest.wasm", files)

    def test_links_went_to_wasm_ld(self):
        self.assertEqual([name for name in self.learnt if name.endswith(".none")], [],
                         "sets of options whose links went through the driver")
        # The sets of options that the driver's link reads: cc's -O0, and
        # c++'s -O0 and -O0 -fno-exceptions.
        self.assertEqual(len([name for name in self.learnt if name.endswith(".args")]), 3,
                         self.learnt)


if __name__ == "__main__":
    run_tests()
