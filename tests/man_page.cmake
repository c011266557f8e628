cmake_policy(VERSION 3.25)
# Checks the manual page PAGE: groff renders it as man does for a UTF-8
# terminal with every warning on, mandoc's lint finds nothing at warning
# level (style notes, such as a cross-reference to a page not installed on
# this machine, are not findings), the rendered header names the page and
# its section, as velk-cli(1) for velk-cli.1, and no word of the source is
# lost in rendering.
execute_process(COMMAND "${GROFF}" -k -Kutf8 -mandoc -Tutf8 -ww -z "${PAGE}"
  RESULT_VARIABLE rc ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff exit ${rc}\n${warnings}")
endif()
execute_process(COMMAND "${MANDOC}" -Tlint -Wwarning "${PAGE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE lint ERROR_VARIABLE lint_err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PAGE}: mandoc -Tlint exit ${rc}\n${lint}${lint_err}")
endif()

get_filename_component(file "${PAGE}" NAME)
string(REGEX MATCH "^(.+)\\.([0-9])$" _ "${file}")
string(TOUPPER "${CMAKE_MATCH_1}(${CMAKE_MATCH_2})" title)
execute_process(COMMAND "${GROFF}" -k -Kutf8 -mandoc -Tutf8 "${PAGE}"
  OUTPUT_VARIABLE rendered ERROR_QUIET)
string(REGEX MATCH "^[^\n]*" header "${rendered}")
string(LENGTH "${title}" n)
string(LENGTH "${header}" length)
math(EXPR tail "${length} - ${n}")
if(tail LESS n)
  set(tail 0)
endif()
string(SUBSTRING "${header}" 0 ${n} left)
string(SUBSTRING "${header}" ${tail} -1 right)
if(NOT left STREQUAL title OR NOT right STREQUAL title)
  message(FATAL_ERROR "${PAGE}: the header is '${header}', not ${title} on both sides")
endif()

# No word lost. mdoc takes a word on a macro line for a macro when it is a
# macro's name, and renders nothing of it: ".It No such file" shows "such
# file". So every word of the source text must show in the rendering at
# least as often as in the source (Ns and Pf join words, as they do in the
# rendering). The source text is every text line, and every macro line but
# its macro and the names of macros called on it; block macros (Bd, Bl)
# take options, not text. The names that are also words (An, At, Do, In,
# No, So) count as words: these pages use them as such only, and write \&
# before them where mdoc would take them for macros.
set(callable Ac Ad Ao Ap Aq Ar Bc Bo Bq Brc Bro Brq Bsx Bx Cd Cm Dc Dq Dv Dx Ec Em En Eo Er Es Ev Ex
  Fa Fc Fl Fn Fo Fr Ft Fx Hf Ic Lb Li Lk Ms Mt Nm Ns Nx Oc Oo Op Ot Ox Pa Pc Pf Po Pq Qc Ql Qo Qq Rv
  Sc Sq St Sx Sy Ta Tn Ux Va Vt Xc Xo Xr)
file(READ "${PAGE}" source)
string(REGEX REPLACE "\\\\\"[^\n]*" "" source "${source}")  # roff comments
# Escapes: \& and font changes (\fI, \f(CW, \f[B]) are nothing, any
# other (\(dq, \[dq], \*(Lq, \e, \-) a character that is no part of a word.
string(REPLACE "\\&" "" source "${source}")
string(REGEX REPLACE "\\\\f(\\[[^]]*\\]|\\(..|.)" "" source "${source}")
string(REGEX REPLACE "\\\\[*]?(\\[[^]]*\\]|\\(..|.)" " " source "${source}")
# Characters CMake's lists treat specially, and quotes, are no part of a word.
string(REGEX REPLACE "[];[\"]" " " source "${source}")
string(REPLACE "\n" ";" source_lines "${source}")
set(text "")
foreach(line IN LISTS source_lines)
  if(line MATCHES "^[.']")
    string(REGEX REPLACE "^[.'][ \t]*" "" line "${line}")
    string(REGEX REPLACE "[ \t]+" ";" tokens "${line}")
    list(POP_FRONT tokens macro)
    if(macro MATCHES "^B[dl]$")
      continue()
    endif()
    # Ns joins the text on either side of it, Pf the next argument to the
    # one after; other macro names go.
    set(line "")
    set(glue OFF)
    set(glue_after_next OFF)
    foreach(token IN LISTS tokens)
      if(token STREQUAL "Ns")
        set(glue ON)
      elseif(token STREQUAL "Pf")
        set(glue_after_next ON)
      elseif(NOT token IN_LIST callable AND NOT token STREQUAL "")
        if(glue)
          string(APPEND line "${token}")
        else()
          string(APPEND line " ${token}")
        endif()
        set(glue ${glue_after_next})
        set(glue_after_next OFF)
      endif()
    endforeach()
  endif()
  string(APPEND text " ${line}")
endforeach()
string(REGEX MATCHALL "[A-Za-z0-9_]+" source_words "${text}")

# Rendered on one very long line, so that no word is hyphenated, and
# without bold or underlining.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env GROFF_NO_SGR=1
    "${GROFF}" -k -Kutf8 -mandoc -Tutf8 -P-cbou -rLL=5000n "${PAGE}"
  OUTPUT_VARIABLE plain ERROR_QUIET)
string(REGEX MATCHALL "[A-Za-z0-9_]+" rendered_words "${plain}")

set(distinct ${source_words})
list(REMOVE_DUPLICATES distinct)
set(lost "")
foreach(word IN LISTS distinct)
  set(in_source ${source_words})
  set(in_rendering ${rendered_words})
  list(FILTER in_source INCLUDE REGEX "^${word}$")
  list(FILTER in_rendering INCLUDE REGEX "^${word}$")
  list(LENGTH in_source wanted)
  list(LENGTH in_rendering got)
  if(got LESS wanted)
    list(APPEND lost "'${word}' (${wanted} in the source, ${got} rendered)")
  endif()
endforeach()
if(lost)
  list(JOIN lost "\n  " lost)
  message(FATAL_ERROR "${PAGE}: words lost in rendering:\n  ${lost}")
endif()
