-- Makes or changes an Ardour session, headless, as a user would in the
-- editor: ardour7-lua session.lua FOLDER NAME new|load STEP...
--   plugin      a stereo track (made by `new`) gets Quorbel after the test counter
--   set:N=V     the plug-in's N-th control (Ardour's count) set to V
--   run:MS      the engine runs for MS milliseconds (the plug-in processes)
--   bypass      the plug-in deactivated (Ardour then runs it no more)
--   enable      the plug-in active again
-- The session is saved at the end. Panners are bypassed so that the track
-- and the master pass the audio unchanged.
local folder, name, how = arg[1], arg[2], arg[3]

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:start (false) == 0, "the dummy backend did not start")

local session
local track
if how == "new" then
	session = create_session (folder, name, 48000)
	assert (session, "no session made in " .. folder)
	local tracks = session:new_audio_track (2, 2, nil, 1, "Test", ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true)
	track = tracks:front ()
	local counter = ARDOUR.LuaAPI.new_luaproc (session, "Quorbel test counter")
	assert (not counter:isnil (), "the test counter script is not found")
	track:add_processor_by_index (counter, 0, nil, true)
	track:panner_shell ():set_bypassed (true)
	session:master_out ():panner_shell ():set_bypassed (true)
else
	session = load_session (folder, name)
	assert (session, "no session loaded from " .. folder)
	track = session:route_by_name ("Test"):to_track ()
end

local function quorbel ()
	local i = 0
	while true do
		local processor = track:nth_plugin (i)
		if processor:isnil () then return nil end
		if processor:display_name () == "Quorbel" then return processor end
		i = i + 1
	end
end

for k = 4, #arg do
	local step = arg[k]
	if step == "plugin" then
		local plugin = ARDOUR.LuaAPI.new_plugin (session, "urn:quorbel:mid-side-eq", ARDOUR.PluginType.LV2, "Quorbel")
		assert (not plugin:isnil (), "Ardour does not find urn:quorbel:mid-side-eq")
		track:add_processor_by_index (plugin, 1, nil, true)
	elseif step == "bypass" then
		quorbel ():deactivate ()
	elseif step == "enable" then
		quorbel ():activate ()
	elseif step:sub (1, 4) == "run:" then
		ARDOUR.LuaAPI.usleep (1000 * tonumber (step:sub (5)))
	elseif step:sub (1, 4) == "set:" then
		local n, v = step:match ("^set:(%d+)=(.+)$")
		assert (ARDOUR.LuaAPI.set_processor_param (quorbel (), tonumber (n), tonumber (v)),
		        "Ardour refused " .. step)
	else
		error ("unknown step " .. step)
	end
end

session:save_state ("", false, false, false, false, false)
close_session ()
print ("saved " .. folder)
