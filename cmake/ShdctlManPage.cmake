# Writes shdctl.1.gz into MAN_OUT from what SHDCTL prints of itself: its overview (--help) and
# each command's help (shdctl help COMMAND). Run at install time (cmake/Packaging.cmake).
# In: SHDCTL, MAN_OUT, PROJECT_VERSION.

function(shd_run_help out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 ${SHDCTL} ${ARGN}
                  OUTPUT_VARIABLE text ERROR_VARIABLE ignored RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "shdctl ${ARGN} failed (${rc}): ${ignored}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text shown as it is: backslashes escaped, a leading dot or quote kept from being a request.
function(shd_roff_literal out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

shd_run_help(overview --help)
# The command names: the first word of each line of the overview's command list.
string(REGEX MATCH "Commands:\n(.*)\n\nOptions" list "${overview}")
string(REGEX MATCHALL "\n  [a-z]+" names "\n${CMAKE_MATCH_1}")
set(commands "")
foreach(n IN LISTS names)
  string(STRIP "${n}" n)
  if(NOT n STREQUAL "help")
    list(APPEND commands ${n})
  endif()
endforeach()
list(REMOVE_DUPLICATES commands)

string(TIMESTAMP today "%Y-%m-%d" UTC)
shd_roff_literal(overviewText "${overview}")
set(page ".TH SHDCTL 1 \"${today}\" \"shd ${PROJECT_VERSION}\" \"shd\"
.SH NAME
shdctl \\- command-line companion of the delivery-note system shd (送货单管理系统)
.SH SYNOPSIS
.B shdctl
[\\fB\\-\\-home\\fR \\fIDIR\\fR] [\\fB\\-\\-database\\fR \\fIURL\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]
.SH DESCRIPTION
\\fBshdctl\\fR works on the same database and through the same rules as the desktop program
\\fBshd\\fR: notes, sign-back, reports, templates, backups, restores and checks. The database is
the home folder's \\fIDelivery.pmc\\fR, or a PostgreSQL server. Without \\fB\\-\\-home\\fR the home
is \\fB$SHD_HOME\\fR, else the user's data folder (\\fI~/.local/share/shd/shd\\fR).
.PP
.nf
${overviewText}.fi
.SH COMMANDS
")
foreach(c IN LISTS commands)
  shd_run_help(text help ${c})
  shd_roff_literal(text "${text}")
  string(APPEND page ".SS ${c}\n.nf\n${text}.fi\n")
endforeach()
string(APPEND page ".SH FILES
.TP
.I ~/.local/share/shd/shd/
the home folder when none is given: \\fIDelivery.pmc\\fR, \\fIDataBackup/\\fR, \\fIreport/\\fR, \\fIweb/\\fR
.TP
.I /usr/share/shd/
the delivered report templates and navigation page, as a new home gets them
")

file(MAKE_DIRECTORY "${MAN_OUT}")
set(plain "${MAN_OUT}/shdctl.1")
file(WRITE "${plain}" "${page}")
file(ARCHIVE_CREATE OUTPUT "${plain}.gz" PATHS "${plain}" FORMAT raw COMPRESSION GZip)
file(REMOVE "${plain}")
