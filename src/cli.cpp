// command line front end
