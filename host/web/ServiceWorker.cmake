# Writes the page's service worker into DIRECTORY from TEMPLATE: the files it
# keeps are FILES (comma-separated, beside it), and its cache is named after a
# hash of their contents, so that every build that changes one replaces it.
string(REPLACE "," ";" files "${FILES}")
set(digests "")
set(PAGE_FILES "'./'")
foreach(file IN LISTS files)
  file(SHA256 "${DIRECTORY}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND PAGE_FILES ", '${file}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 PAGE_VERSION)
configure_file("${TEMPLATE}" "${DIRECTORY}/service-worker.js" @ONLY)
