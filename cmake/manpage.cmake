# Writes a program's manual page from its own --help text, so the two cannot
# say different things: the page is the text the program prints, with the
# NAME line, the data folder and the host settings around it.
#   cmake -DPROGRAM=path -DNAME=name -DSECTION=1|6 -DSUMMARY=text -DVERSION=x.y.z
#         -DDATA=ON|OFF -DOUT=file -P manpage.cmake
foreach(v PROGRAM NAME SECTION SUMMARY VERSION DATA OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "manpage.cmake: -D${v}=... is missing")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help: exit code ${rc}, no usage text")
endif()

# The text as roff: a backslash is the escape \e, a line that would start
# with a control character (. or ') starts with the empty \& instead;
# a - stays the minus sign it is in options (\-).
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")  # a minus, as typed, not a hyphen
string(REGEX REPLACE "\n+$" "" help "${help}")
string(REPLACE "\n." "\n\\&." help "${help}")
string(REPLACE "\n'" "\n\\&'" help "${help}")
if(help MATCHES "^[.']")
  set(help "\\&${help}")
endif()

string(TOUPPER ${NAME} title)
string(REPLACE "-" "\\-" summary "${SUMMARY}")
set(page ".TH ${title} ${SECTION} \"\" \"planor ${VERSION}\" \"planor\"
.SH NAME
${NAME} \\- ${summary}
.SH DESCRIPTION
What
.B \"${NAME} \\-\\-help\"
prints:
.PP
.nf
${help}
.fi
")
if(DATA)
  string(APPEND page ".SH FILES
The program reads its data from the current folder first, then from
.IR PREFIX /share/planor/ ${NAME} /,
.I PREFIX
being the folder above the one that holds the program (so an installed
tree that is moved, or a package unpacked anywhere, still finds it).
")
endif()
string(APPEND page ".SH ENVIRONMENT
The program runs on an emulated PC, shown in a window or run headless;
these settings are the machine's, never the program's own.
.TP
.B PLANOR_HOST
.B sdl
(a window; the default when a display is available) or
.BR headless .
.TP
.B PLANOR_SCRIPT
a file of input\\-script lines played into the machine (wait N, key NAME,
type \"text\", move X Y, press, release, click, shot NAME.png, quit).
.TP
.B PLANOR_SHOTS
the folder for screenshots (default: the current folder).
.TP
.B PLANOR_AUDIO_OUT
a WAV file of everything the speaker and the CD drive play.
.TP
.B PLANOR_MOUSE
.B none
for a machine without a mouse driver.
.TP
.BR PLANOR_SCALE \", \" PLANOR_SCALE_MODE \", \" PLANOR_FULLSCREEN
the window's size, its scaling and full screen at the start.
.TP
.B PLANOR_CDROM
a CUE sheet that the CD\\-ROM drive presents as its disc.
.SH SEE ALSO
The README of planor, in the package's documentation or its source tree.
")

# Written whole under a temporary name, then put in place.
file(WRITE ${OUT}.tmp "${page}")
file(RENAME ${OUT}.tmp ${OUT})
