# The program's reads and writes, made from src/main.cpp, for the page:
# KYSELY_PROGRAM_LIST (the list, JSON), KYSELY_READ_ROWS (the table's
# rows) and KYSELY_SOURCE_HTML (the code shown, each read's statement an
# element of its own, the lost-output report's lines dimmed).
#
# The page shows the code that runs: src/main.cpp as the build took it,
# as text; and it knows the program's reads and writes from it. The
# statements of src/main.cpp that use std::cin or std::cout, in their
# order, are found by their text: each from "std::cin >>", "std::cin.get("
# or "std::cout <<" to its ";" (so a string literal of the program must not
# hold a ";"). Each becomes an entry of the list that the page reads (a
# JSON data block in index.html): a read, "std::cin >> variable;"
# (formatted, which skips white space first) or "std::cin.get();"
# (unformatted), or a write, the chain of what it inserts: string
# literals, variables and std::endl.
# Each read's statement is an element of its own in the code shown, which
# the page marks while that read waits; each read has a row in the table
# of reads. std::cerr is no part of the dialogue.
file(READ ${PROJECT_SOURCE_DIR}/src/main.cpp source)
# Each statement's own ";" ends it as ${end} (page-text.cmake), and is put
# back where the statement is used.
string(REPLACE ";" "${end}" ended "${source}")
string(REGEX MATCHALL "std::(cin *>>|cin\\.get\\(|cout *<<)[^${end}]*${end}" statements "${ended}")
set(program_list "")
set(read_rows "")
set(number 0)
set(position 0)
set(marked "")
foreach(statement IN LISTS statements)
    string(REPLACE "${end}" ";" statement "${statement}")
    string(REGEX REPLACE "[ \t\r\n]+" " " plain "${statement}")
    if(plain MATCHES "^std::cin >> ([A-Za-z_][A-Za-z_0-9]*);$")
        set(entry "{\"read\": \"${plain}\", \"formatted\": true, \"variable\": \"${CMAKE_MATCH_1}\"}")
    elseif(plain STREQUAL "std::cin.get();")
        set(entry "{\"read\": \"${plain}\", \"formatted\": false}")
    elseif(plain MATCHES "^std::cout <<")
        # What the write inserts, each as JSON: a literal as its text, a
        # variable as {"variable": name}, std::endl as "\n".
        string(REGEX MATCHALL "\"([^\"\\]|\\\\.)*\"|[A-Za-z_][A-Za-z_0-9:]*" items "${statement}")
        list(REMOVE_AT items 0)  # std::cout
        set(parts "")
        foreach(item IN LISTS items)
            if(item STREQUAL "std::endl")
                list(APPEND parts "\"\\n\"")
            elseif(item MATCHES "^\"")
                list(APPEND parts "${item}")
            else()
                list(APPEND parts "{\"variable\": \"${item}\"}")
            endif()
        endforeach()
        list(JOIN parts ", " parts)
        set(entry "{\"write\": [${parts}]}")
    else()
        message(FATAL_ERROR "src/main.cpp: '${plain}' is neither a formatted read "
            "(std::cin >> variable;), nor std::cin.get(); nor a write to std::cout: "
            "the page's table of reads knows no other.")
    endif()
    if(program_list)
        string(APPEND program_list ",\n")
    endif()
    string(APPEND program_list "${entry}")
    if(plain MATCHES "^std::cin")
        math(EXPR number "${number} + 1")
        # The statement in the code, as HTML, wrapped in its element.
        html_text(html "${statement}")
        string(SUBSTRING "${source}" ${position} -1 rest)
        string(FIND "${rest}" "${statement}" found)
        string(SUBSTRING "${rest}" 0 ${found} before)
        html_text(before "${before}")
        string(LENGTH "${statement}" length)
        string(APPEND marked "${before}<span id=\"statement-${number}\">${html}</span>")
        math(EXPR position "${position} + ${found} + ${length}")
        html_text(name "${plain}")
        string(REGEX REPLACE ";$" "" name "${name}")
        # Its row in the table, numbered as the strip numbers its bytes.
        string(APPEND read_rows "<tr><th scope=\"row\"><span class=\"byte\">"
            "${number}</span>&nbsp;<code>${name}</code></th>")
        foreach(column "skipped;Ohitti tyhjämerkit" "taken;Otti tavut" "left;Katsoi ja jätti"
                "stored;Tallensi muuttujaan" "waited;Odotti syötettä"
                "state;Tila lukemisen jälkeen")
            list(GET column 0 class)
            list(GET column 1 label)
            string(APPEND read_rows "<td data-label=\"${label}\" class=\"${class}\"></td>")
        endforeach()
        string(APPEND read_rows "</tr>\n")
    endif()
endforeach()
if(number EQUAL 0)
    message(FATAL_ERROR "src/main.cpp has no read of std::cin: the page has nothing to show.")
endif()
string(SUBSTRING "${source}" ${position} -1 rest)
html_text(rest "${rest}")
string(APPEND marked "${rest}")

# The lost-output report in the code shown: the lines that note a failed
# write and report it at the end are no part of the dialogue, and each
# run of them is an element of class "lost-output", which the page dims;
# a run of more than one line carries the Finnish note that the page
# shows above it (data-note). They are found by their text, line by line:
# - a line of code that names the report (output_lost, output_error,
#   note_lost_output, errno, strerror, std::cerr), or includes <cerrno>
#   or <cstring>, which only the report uses;
# - the rest of a statement that such a line begins, to its ";";
# - the block that such a line opens with a "{" at its end, to the "}"
#   at the same indentation, which closes it;
# - the comment lines right above such a line when it is indented (in
#   main), which say what it does; not the file's own comment at its top,
#   above the includes.
# The dialogue is what is left. A line of the report that reads or
# writes the dialogue (std::cin, std::cout <<) stops the build, as does
# a name that no line has: main.cpp has changed, and the rule with it.
set(report_names output_lost output_error note_lost_output errno strerror std::cerr
    "#include <cerrno>" "#include <cstring>")
# The source's and the HTML's lines, as lists: their ";" are ${end}, and
# their brackets, which would keep a CMake list from being split at a
# ";", are bytes that no source has.
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
function(lines_of variable text)
    string(REPLACE ";" "${end}" text "${text}")
    string(REPLACE "[" "${open_bracket}" text "${text}")
    string(REPLACE "]" "${close_bracket}" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
lines_of(source_lines "${source}")
set(report "")       # the report's lines, by number from 0
set(comments "")     # the comment lines right above the line at hand
set(closing "")      # what ends the block that the report opened
set(continued FALSE) # whether the report's statement goes on
set(indent "")       # where the report's statement began
set(found "")
set(index -1)
foreach(line IN LISTS source_lines)
    math(EXPR index "${index} + 1")
    string(REPLACE "${end}" ";" line "${line}")
    string(REPLACE "${open_bracket}" "[" line "${line}")
    string(REPLACE "${close_bracket}" "]" line "${line}")
    if(line MATCHES "^[ \t]*//")
        if(closing STREQUAL "" AND NOT continued)
            list(APPEND comments ${index})
        else()
            list(APPEND report ${index})
        endif()
        continue()
    endif()
    string(REGEX REPLACE "[ \t]*//.*$" "" code "${line}")
    set(named FALSE)
    foreach(report_name IN LISTS report_names)
        string(FIND "${code}" "${report_name}" at)
        if(at GREATER -1)
            set(named TRUE)
            list(APPEND found "${report_name}")
        endif()
    endforeach()
    if(NOT closing STREQUAL "")
        # Inside the report's block, to its end.
        list(APPEND report ${index})
        if(line MATCHES "^${closing}")
            set(closing "")
        endif()
    elseif(continued OR named)
        if(NOT continued)
            string(REGEX MATCH "^[ \t]*[^ \t]" indent "${line}")
            string(REGEX REPLACE ".$" "" indent "${indent}")
            # Its comment, where the line is inside a function.
            if(NOT indent STREQUAL "")
                list(APPEND report ${comments})
            endif()
        endif()
        list(APPEND report ${index})
        # A statement goes on to its ";", a block to its "}"; a
        # preprocessor line ends where it ends.
        set(continued FALSE)
        if(code MATCHES "{[ \t]*$")
            set(closing "${indent}}")
        elseif(NOT code MATCHES "^[ \t]*#" AND NOT code MATCHES "[;}][ \t]*$")
            set(continued TRUE)
        endif()
    endif()
    set(comments "")
endforeach()
foreach(index IN LISTS report)
    list(GET source_lines ${index} line)
    string(REPLACE "${end}" ";" line "${line}")
    if(line MATCHES "std::cin|std::cout *<<")
        math(EXPR line_number "${index} + 1")
        string(STRIP "${line}" line)
        message(FATAL_ERROR "src/main.cpp, line ${line_number}: '${line}' is part of the "
            "lost-output report (web/program-list.cmake) but reads or writes the dialogue: "
            "the code shown cannot dim the report and leave the dialogue as it is.")
    endif()
endforeach()
if(NOT closing STREQUAL "")
    message(FATAL_ERROR "src/main.cpp: a block of the lost-output report has no '${closing}' "
        "that closes it: web/program-list.cmake finds a block's end by its indentation.")
endif()
foreach(report_name IN LISTS report_names)
    if(NOT report_name IN_LIST found)
        message(FATAL_ERROR "src/main.cpp has no line of code with '${report_name}': the code "
            "shown dims the lost-output report, which web/program-list.cmake finds by its "
            "names (${report_names}). The report has changed or gone: change the rule with it.")
    endif()
endforeach()
# The HTML has the source's lines, and a run of the report's lines is
# wrapped as it is, unless a read's element holds one of them.
set(note "Tulostusvirheen ilmoitus: ei kuulu dialogiin")
lines_of(html_lines "${marked}")
set(html "")
set(in_read FALSE)
set(index -1)
foreach(line IN LISTS html_lines)
    math(EXPR index "${index} + 1")
    math(EXPR before "${index} - 1")
    math(EXPR next "${index} + 1")
    if(index GREATER 0)
        string(APPEND html "\n")
    endif()
    if(index IN_LIST report)
        if(in_read OR line MATCHES "<")
            message(FATAL_ERROR "src/main.cpp, line ${next}: a read's statement holds a line "
                "of the lost-output report (web/program-list.cmake), and the code shown cannot "
                "mark both.")
        endif()
        if(NOT before IN_LIST report)
            # A run of more than one line carries the note.
            if(next IN_LIST report)
                string(APPEND html "<span class=\"lost-output\" data-note=\"${note}\">")
            else()
                string(APPEND html "<span class=\"lost-output\">")
            endif()
        endif()
        string(APPEND html "${line}")
        if(NOT next IN_LIST report)
            string(APPEND html "</span>")
        endif()
    else()
        string(APPEND html "${line}")
        if(line MATCHES "<span id=\"statement-[^<]*$")
            set(in_read TRUE)
        elseif(line MATCHES "</span>")
            set(in_read FALSE)
        endif()
    endif()
endforeach()
string(REPLACE "${end}" ";" html "${html}")
string(REPLACE "${open_bracket}" "[" html "${html}")
string(REPLACE "${close_bracket}" "]" html "${html}")
set(KYSELY_SOURCE_HTML "${html}")
set(KYSELY_READ_ROWS "${read_rows}")
# In a <script> data block, "</" would end the element.
string(REPLACE "</" "<\\/" program_list "${program_list}")
set(KYSELY_PROGRAM_LIST "[\n${program_list}\n]")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/program-list.json "${KYSELY_PROGRAM_LIST}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/main.cpp)
