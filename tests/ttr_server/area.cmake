set(AREA_KIND server)
