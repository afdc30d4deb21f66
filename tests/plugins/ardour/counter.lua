ardour {
	["type"]    = "dsp",
	name        = "Quorbel test counter",
	license     = "MIT",
	author      = "Quorbel tests",
	description = [[A test signal whose every sample a float holds exactly: sixteen-bit steps of a counter that starts when the transport rolls, silence while it does not.]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local frame = 0

function dsp_run (ins, outs, n_samples)
	local left = outs[1]:array ()
	local right = outs[2]:array ()
	if not Session:transport_rolling () then
		frame = 0
		for i = 1, n_samples do left[i] = 0; right[i] = 0 end
		return
	end
	for i = 1, n_samples do
		left[i] = ((frame * 7919) % 65536) / 65536 - 0.5
		right[i] = ((frame * 104729 + 17) % 65536) / 65536 - 0.5
		frame = frame + 1
	end
end
