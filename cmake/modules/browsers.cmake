# The browsers that the page's tests run it in, one for each engine that
# learners' devices run, and what drives each: kysely_find_browsers()
# finds them, or stops with what is missing and which Debian package, or
# which npm command, brings it.
#
#   chromium  Blink (Chromebooks, most laptops): chromium, driven by
#             chromedriver through Selenium
#   webkit    WebKit (every browser on an iPad or iPhone): WebKitGTK's
#             MiniBrowser, driven by WebKitWebDriver through Selenium, on
#             xvfb-run's X server, since it has no headless mode
#   gecko     Gecko (Firefox): firefox-esr, headless, over WebDriver BiDi
#             by puppeteer-core from npm, which node runs
#
# axe-core, from npm too, audits the page's accessibility. Both npm
# modules are pinned in tests/node/package-lock.json and installed beside
# it by `npm ci --prefix tests/node`, which .ci/install-packages runs.

function(kysely_find_browsers)
    kysely_find_tool(CHROMIUM_PROGRAM chromium "the page is tested in Chromium" chromium)
    kysely_find_tool(CHROMEDRIVER_PROGRAM chromedriver
        "the page test drives Chromium with it" chromium-driver)

    kysely_find_tool(WEBKITWEBDRIVER_PROGRAM WebKitWebDriver
        "the page test drives WebKit with it" webkit2gtk-driver)
    # MiniBrowser is no command: it is in the library's own folder, which
    # its package names.
    if(NOT MINIBROWSER_PROGRAM)
        execute_process(COMMAND dpkg-query -L libwebkit2gtk-4.1-0
            OUTPUT_VARIABLE webkit_files ERROR_QUIET)
        string(REGEX MATCH "[^\n]*/MiniBrowser" minibrowser "${webkit_files}")
        set(MINIBROWSER_PROGRAM "${minibrowser}" CACHE FILEPATH
            "WebKitGTK's MiniBrowser, which the page is tested in")
    endif()
    if(NOT EXISTS "${MINIBROWSER_PROGRAM}")
        message(FATAL_ERROR "WebKitGTK's MiniBrowser not found: the page is tested in WebKit. "
            "Install the Debian package webkit2gtk-driver, or set MINIBROWSER_PROGRAM.")
    endif()
    kysely_find_tool(XVFB_RUN_PROGRAM xvfb-run
        "MiniBrowser runs on its X server, having no headless mode" "xvfb (and xauth)")

    kysely_find_tool(FIREFOX_PROGRAM firefox-esr "the page is tested in Firefox" firefox-esr)
    kysely_find_tool(NODE_PROGRAM node "it runs puppeteer-core, which drives Firefox" nodejs)
    set(modules ${PROJECT_SOURCE_DIR}/tests/node/node_modules)
    set(AXE_SCRIPT ${modules}/axe-core/axe.min.js PARENT_SCOPE)
    foreach(file puppeteer-core/package.json axe-core/axe.min.js)
        if(NOT EXISTS ${modules}/${file})
            message(FATAL_ERROR "${modules}/${file} not found: the page test drives Firefox "
                "with puppeteer-core and audits the page with axe-core. Install them with "
                "npm ci --prefix tests/node, which .ci/install-packages does.")
        endif()
    endforeach()
endfunction()
