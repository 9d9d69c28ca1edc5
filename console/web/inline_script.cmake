# Puts the module's script into page.html where it says so: OUT = PAGE with
# SCRIPT inside its marked <script> element.
file(READ ${PAGE} page)
file(READ ${SCRIPT} script)
# A "</script" inside the script would end the element early.
string(REPLACE "</script" "<\\/script" script "${script}")
string(REPLACE "/*KOLIKKARI_MODULE*/" "${script}" page "${page}")
file(WRITE ${OUT} "${page}")
