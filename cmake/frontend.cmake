# The embedded front end: the asset table generated from frontend/dist joins zuvo_core here once the
# front-end project exists. Without it the program serves no pages (headless command use only).
