# Run at install time, when the prefix is known (cmake --install --prefix
# included): writes the launchers and the desktop entry with the installed
# paths in them, quoted for their readers, so that the launchers look nothing
# up on PATH and any prefix works, spaces and quotes included.
#
# Expects: source_dir, games_dir, program_dir, data_dir, app_id,
# applications_dir (all but the first relative to the prefix).

# The install script sets no policies; this file's own are today's.
cmake_policy(VERSION 3.25)

# A word for sh: in single quotes, each ' written as '\''.
function(shell_quoted out value)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out} "'${value}'" PARENT_SCOPE)
endfunction()

# A program for a desktop entry's Exec: in double quotes (with \ before " ` $
# and \) where it holds a reserved character, % doubled, and then the
# backslashes doubled again, since Exec is itself a string value.
function(exec_quoted out value)
  if(value MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" value "${value}")
    set(value "\"${value}\"")
  endif()
  string(REPLACE "%" "%%" value "${value}")
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Writes a file of the prefix (DESTDIR in front) and notes it in the manifest.
function(install_text relative text permissions)
  set(file "${CMAKE_INSTALL_PREFIX}/${relative}")
  message(STATUS "Installing: $ENV{DESTDIR}${file}")
  get_filename_component(folder "$ENV{DESTDIR}${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "$ENV{DESTDIR}${file}" "${text}")
  file(CHMOD "$ENV{DESTDIR}${file}" PERMISSIONS ${permissions})
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${file}" PARENT_SCOPE)
endfunction()

if(CMAKE_INSTALL_PREFIX MATCHES "\n")
  message(FATAL_ERROR "The prefix holds a line break: no launcher can name it")
endif()

shell_quoted(programs "${CMAKE_INSTALL_PREFIX}/${program_dir}")
shell_quoted(data "${CMAKE_INSTALL_PREFIX}/${data_dir}")
foreach(program rahvik tauluri)
  file(READ "${source_dir}/${program}.in" text)
  string(REPLACE "@programs@" "${programs}" text "${text}")
  string(REPLACE "@data@" "${data}" text "${text}")
  install_text("${games_dir}/${program}" "${text}"
    "OWNER_READ;OWNER_WRITE;OWNER_EXECUTE;GROUP_READ;GROUP_EXECUTE;WORLD_READ;WORLD_EXECUTE")
endforeach()

file(READ "${source_dir}/kolikkari.desktop.in" entry)
exec_quoted(launcher "${CMAKE_INSTALL_PREFIX}/${games_dir}/rahvik")
string(REPLACE "@LAUNCHER@" "${launcher}" entry "${entry}")
string(REPLACE "@APP_ID@" "${app_id}" entry "${entry}")
install_text("${applications_dir}/${app_id}.desktop" "${entry}"
  "OWNER_READ;OWNER_WRITE;GROUP_READ;WORLD_READ")
