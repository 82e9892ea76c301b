# The program's reads and writes, made from src/main.cpp, for the page:
# KYSELY_PROGRAM_LIST (the list, JSON), KYSELY_READ_ROWS (the table's
# rows) and KYSELY_SOURCE_HTML (the code shown, each read's statement an
# element of its own).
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
            "${number}</span> <code>${name}</code></th>")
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
set(KYSELY_SOURCE_HTML "${marked}${rest}")
set(KYSELY_READ_ROWS "${read_rows}")
# In a <script> data block, "</" would end the element.
string(REPLACE "</" "<\\/" program_list "${program_list}")
set(KYSELY_PROGRAM_LIST "[\n${program_list}\n]")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/program-list.json "${KYSELY_PROGRAM_LIST}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/main.cpp)
