# Writes a text file with DOS line ends (CR LF) and checks that no line is
# wider than the 80 columns of the screen.
#   cmake -DIN=source -DOUT=target -P dos_text.cmake
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
set(too_wide "")
foreach(i RANGE 80)
  string(APPEND too_wide "[^\n]")
endforeach()
string(REGEX MATCH "${too_wide}[^\n]*" line "${text}")
if(line)
  message(FATAL_ERROR "${IN}: a line is wider than 80 columns: ${line}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
