"""The generators of the committed assets: the pictures (draw_artwork), the
icon (draw_icon) and the installed application (build_payload.sh). The build
never runs them; rerun one after changing what it draws and commit the result."""
