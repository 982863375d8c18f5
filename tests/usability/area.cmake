# Closing without losing work and the unlock list, against tolvad running in-process
# on a demo database.
set(AREA_KIND e2e)
set(AREA_TIMEOUT 300)
