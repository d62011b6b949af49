# Writes karvell-cli's man page from its own help texts, so the page and the
# program cannot disagree: help2man makes the page from --help and --version,
# and a section of the page quotes each command's --help.
# -DCLI=program -DHELP2MAN=help2man -DOUT=karvell-cli.1
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE overview RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed (${status})")
endif()
string(REGEX MATCH "\nSubcommands:\n(  [^\n]*\n)+" listing "${overview}")
string(REGEX MATCHALL "\n  [a-z-]+ " commands "${listing}")
if(NOT commands)
  message(FATAL_ERROR "${CLI} --help names no commands")
endif()

# Quoted verbatim: backslashes escaped, and a line may not start a request.
set(include "[COMMANDS]\n")
foreach(command ${commands})
  string(STRIP "${command}" command)
  execute_process(COMMAND ${CLI} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} ${command} --help failed (${status})")
  endif()
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND include ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
string(APPEND include "[SEE ALSO]\n.BR karvell (1)\n")
file(WRITE ${OUT}.h2m "${include}")

execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --source=Karvell
          "--name=re-tile and inspect Subspace levels from the command line"
          --include=${OUT}.h2m --output=${OUT} ${CLI}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${CLI} (${status})")
endif()
