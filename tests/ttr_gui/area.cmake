set(AREA_KIND gui)
