# What the page's build writes into index.html, as HTML text and JSON
# strings.
# html_text(<variable> <text>): the text as HTML text, its & < > escaped.
function(html_text variable text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
# json_text(<variable> <text>): the text as the inside of a JSON string.
function(json_text variable text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
# A CMake list is split at ";": a text's own ";" are kept apart as a byte
# that no source has, and put back where the text is used.
string(ASCII 1 end)
